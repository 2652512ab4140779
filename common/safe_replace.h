// The editor's save: replacing a user's file without ever leaving a half-written one,
// and without parting it from its other names or handing it to another owner.
//
// Normally the new contents go to a new file in the target's own directory, which is
// flushed to the disk, given the target's permissions and renamed over the target in
// one step; the directory is flushed afterwards. At every instant the target is the
// old file or the complete new one. Where that cannot be (other hard links, an owner a
// new file would not get, a directory that takes no new file) the file is rewritten in
// place, and then a kill at any moment leaves at the name the whole old bytes or the
// whole new bytes, or, while the new bytes are being written, a whole copy of the old
// bytes beside the file under the visible name "NAME.old-XXXXXX" (leftover_copies).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "file_ops.h"

namespace dos {

// `host_target` is a host path (see to_host_path). `fill` receives a descriptor and
// writes the new contents to it completely (it may use TextFile::write_to); it returns
// false when it failed.
//
// A symbolic link at the name is followed only with `follow_link` (the link stood
// there when the file was loaded), and only where the kernel would follow it for this
// user (follow_link_as_kernel: not another user's link in a sticky, world-writable
// directory, which is refused with 5); then the file it leads to is replaced in its own
// directory and the link stays. Without `follow_link` a link at the name is replaced by
// the new file, its target never opened.
//
// With `allow_in_place`, the target is rewritten in place, safely, where a new file
// would not do: a file with more than one hard link, a file whose owner or group a new
// file of this user's would not get, a directory that takes no new file (or refuses the
// rename, as a sticky one does for another user's file). Then the old bytes are first
// copied to an unnamed file beside the target, flushed and only then given their
// visible name, so that a kill while copying leaves nothing; the new length is
// reserved, the file written from the start, cut to its length and flushed, and the
// copy removed. When the copy or the reservation fails (a full disk, a file-size limit)
// the file is byte for byte as before. Where the directory takes no new file, the copy
// is held in memory only, to put back after a failed write.
//
// A character device is only ever written to, with `allow_in_place`; a FIFO, a socket,
// a block device and a directory are refused (5) without waiting; so is a read-only
// file.
ReplaceResult replace_file(const std::string& host_target, const std::function<bool(int fd)>& fill,
                           bool allow_in_place, bool follow_link);

// The copies of the old bytes of `host_target` that an in-place save killed before it
// ended left beside the file ("NAME.old-XXXXXX", ordinary files), as host paths in
// name order (beside the file a link at the name leads to, where the kernel follows
// it); none when no save was cut short.
std::vector<std::string> leftover_copies(const std::string& host_target);

}  // namespace dos
