// Replacing a user's file without ever leaving a half-written one, and without parting
// it from its other names or handing it to another owner.
//
// Normally the new contents go to a temporary file in the target's own directory,
// which is flushed to the disk, given the target's permissions and renamed over the
// target in one step; the directory is flushed afterwards. A symbolic link is written
// through to its target. At every instant the target is the old file or the complete
// new one.
#pragma once

#include <functional>
#include <string>

#include "file_ops.h"

namespace dos {

// `host_target` is a host path (see to_host_path). `fill` receives a descriptor and
// writes the new contents to it completely (it may use TextFile::write_to); it returns
// false when it failed. With `allow_in_place`, the target is rewritten in place, safely,
// where a new file would not do: a file with more than one hard link, a file whose owner
// or group a new file of this user's would not get, a directory that takes no new file
// (or refuses the rename, as a sticky one does for another user's file). Then the old
// text is first copied to a temporary beside the file (where the directory takes one)
// that is removed only once the new text is flushed, the new length is reserved, the
// file written from the start, cut to its length and flushed; when the copy or the
// reservation fails (a full disk, a file-size limit) the file is byte for byte as before.
// A character device is only ever written to, with `allow_in_place`; a FIFO, a socket,
// a block device and a directory are refused (5) without waiting; so is a read-only file.
ReplaceResult replace_file(const std::string& host_target, const std::function<bool(int fd)>& fill,
                           bool allow_in_place);

// Flushes an existing file to the disk and renames it over `host_target` in one step,
// keeping the target's permissions, then flushes the directory. Used where the
// temporary file has a fixed name of its own (FILES.TMP).
ReplaceResult commit_replacement(const std::string& host_temp, const std::string& host_target);

}  // namespace dos
