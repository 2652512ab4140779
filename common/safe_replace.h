// Replacing a user's file without ever leaving a half-written one.
//
// The new contents go to a temporary file in the target's own directory, which is
// flushed to the disk, given the target's permissions and renamed over the target in
// one step; the directory is flushed afterwards. A symbolic link is written through to
// its target. At every instant the target is the old file or the complete new one.
#pragma once

#include <functional>
#include <string>

#include "file_ops.h"

namespace dos {

// `host_target` is a host path (see to_host_path). `fill` receives the host path of
// the temporary file and writes it completely (it may use TextFile on that path);
// it returns false when it failed. When the directory takes no new file (or refuses
// the rename, as a sticky one does for another user's file) but the target itself is
// writable and `allow_in_place` is set, the target is rewritten in place through `fill`
// instead. A target that is no ordinary file (a device, a pipe) is only ever written in
// place: with `allow_in_place`, else it is refused (5).
ReplaceResult replace_file(const std::string& host_target, const std::function<bool(int fd)>& fill,
                           bool allow_in_place);

// Flushes an existing file to the disk and renames it over `host_target` in one step,
// keeping the target's permissions, then flushes the directory. Used where the
// temporary file has a fixed name of its own (FILES.TMP).
ReplaceResult commit_replacement(const std::string& host_temp, const std::string& host_target);

}  // namespace dos
