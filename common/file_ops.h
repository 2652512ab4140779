// The one way every program opens its inputs and creates its outputs on a shared Linux
// system, where other users, other runs and uploaders may have put links, pipes or
// hostile names in the places we write.
//
// Inputs open without blocking (a FIFO or socket is refused at once) and read-only.
// Outputs are made in one of two ways: through a Replacement, whose policy says who
// chose the name (a name the program picked is replaced anew: a fresh temporary
// beside it, flushed and renamed over it, so a link there is replaced and its target
// never touched; a name the user gave is written through where it leads to a device
// or an open descriptor), or created exclusively (only where the name is free, never
// through a link). A program's in-place save of the file it edits builds on the same
// pieces (safe_replace.h). The plain system calls beneath are posix_file.h's.
// Results carry DOS codes (dos_error.h); nothing here reports or ends the program.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "dos_path.h"
#include "posix_file.h"

namespace dos {

// DOS's read-only attribute on Linux: a file without any write permission bit. It
// holds for root too: a file the user made read-only is not replaced behind their back.
bool is_read_only(const struct stat& st);
// The same for a host path (false when it does not exist or is no ordinary file), or
// a file this user may not write.
bool is_read_only_path(const std::string& host_path);
// The same for a file already looked at: `st` is what stat gave for `host_path`.
bool is_read_only_path(const std::string& host_path, const struct stat& st);

struct FileResult {
  int fd = -1;
  int error = 0;   // DOS code, 0 on success
  int err_no = 0;  // the errno behind `error`, for a message
  bool ok() const { return fd >= 0; }
};

// Opens an existing file for reading only, without ever waiting: a FIFO, a socket
// and a directory are refused with 5 (access denied). A missing file is 2, a missing
// directory part 3. A symbolic link is followed.
FileResult open_input(const std::string& host_path);

// Creates a new file only where the name is free: an existing file, and any link at
// the name (dangling or not), make it fail with 5. `mode` as for open(2).
FileResult create_exclusive(const std::string& host_path, mode_t mode = 0666);
// What stands at an output name, looked at without following a link at the name.
enum class OutputKind {
  kMissing,  // nothing: a new file
  kFile,     // an ordinary file (perhaps with other hard links)
  kLink,     // a symbolic link, dangling or not
  kDevice,   // a character or block device
  kRefused,  // a directory, FIFO or socket: never an output
  kNoPath,   // a directory part is missing (3), or another failure
};
OutputKind output_kind(const std::string& host_path, struct stat* st_out = nullptr);

struct ReplaceResult {
  int error = 0;       // DOS code, 0 on success
  std::string reason;  // strerror text of the failure, for a message
  bool ok() const { return error == 0; }
};

// Who chose the output's name, which decides what a link or a device there means.
enum class ReplacePolicy {
  // A name the program picks itself (FILE_ID.DIZ, FILES.TOP, a temporary): whatever
  // stands there is replaced anew; a link is replaced and its target never opened,
  // since an uploaded archive may carry a link to any file or device.
  kReplaceAnew,
  // A name the user gave (a parameter, an environment variable): where it leads, as
  // open(2) follows it for this user, to a character device (/dev/null, a terminal) or
  // to an open descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N), that is written
  // through as `cat >` writes it: truncated where it is an ordinary file, never
  // replaced; /dev/stdout stays a link, and where the descriptor is not open the
  // output fails (103) and nothing is replaced. Anything else is replaced anew as above.
  kUserNamed,
};

struct ReplaceOptions {
  ReplacePolicy policy = ReplacePolicy::kReplaceAnew;
  // An ordinary file at the name passes its permission bits (and, where the user may,
  // its owner and group) to the new file; otherwise the new file gets creation_mode().
  bool keep_mode = true;
  // A new file where no ordinary file stood is this user's alone (mode bits 0600 at
  // most, under the umask).
  bool private_new_file = false;
  // A character device standing at the name itself is written to in place (DOS writes
  // to NUL); else it is refused with 5. It is never replaced.
  bool write_devices = false;
};

// The one way an output is made: begin() makes the new file (or opens what is written
// through), the caller writes to fd(), commit() puts it in the name's place. A read-only
// file is refused with 5, also for root; a directory, FIFO or socket is refused at once.
// At every instant the name holds the old file or the complete new one. Destroyed
// without a commit, it removes the temporary: the name keeps what it had. The editor's save builds
// on the same pieces (safe_replace.h).
class Replacement {
 public:
  Replacement() = default;
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  ReplaceResult begin(const std::string& host_target, const ReplaceOptions& options = {});
  int fd() const { return fd_; }
  // True when fd() is written through (a device, an open descriptor), not replaced.
  bool writes_through() const { return through_; }
  // Flushes the new file to the disk, renames it over the name and flushes the
  // directory; the descriptor is closed either way.
  ReplaceResult commit();
  // Closes and removes the temporary.
  void abandon();

 private:
  ReplaceResult open_through(const std::string& path, bool descriptor);

  std::string target_;
  std::string temp_;  // empty for a device or once renamed
  int fd_ = -1;
  bool through_ = false;
};

// The result of a failed system call as a ReplaceResult: the DOS code for `err`, or
// `fallback` where there is none.
ReplaceResult replace_failure(int err, int fallback);

}  // namespace dos
