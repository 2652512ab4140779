// Whether other users can change what a name in a directory stands for: a program that
// opens the batch file by its name could then be handed another file. The directory
// is judged as sshd's StrictModes judges one: writable by the group or by everyone
// without the sticky bit, or owned by another user who is not root.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace runpick {

// Why the directory of `dir` (as stat gives it) is open to others for the user
// `user`; empty when only the user (and root) can change its names.
std::string shared_directory_reason(const struct stat& dir, uid_t user);

}  // namespace runpick
