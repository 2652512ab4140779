// The one way every program opens its inputs and creates its outputs on a shared Linux
// system, where other users, other runs and uploaders may have put links, pipes or
// hostile names in the places we write.
//
// Inputs open without blocking (a FIFO or socket is refused at once) and read-only.
// Outputs are made in one of two ways: replaced anew (a fresh temporary beside the
// name, flushed and renamed over it, so a link at the name is replaced and its target
// never touched) or created exclusively (only where the name is free, never through a
// link). A program's in-place save of the file it edits builds on the same pieces
// (safe_replace.h).
// Results carry DOS codes (dos_error.h); nothing here reports or ends the program.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace dos {

// Writes all of `size` bytes to `fd`, going on after an interrupted write; false with
// errno set on a failure (ENOSPC for a write that takes nothing). Async-signal-safe.
bool write_all(int fd, const char* data, std::size_t size);
bool write_all(int fd, std::string_view text);
// The same at offset `at` of the file (pwrite), leaving the file offset alone.
bool pwrite_all(int fd, const char* data, std::size_t size, off_t at);

// DOS's read-only attribute on Linux: a file without any write permission bit. It
// holds for root too: a file the user made read-only is not replaced behind their back.
bool is_read_only(const struct stat& st);
// The same for a host path (false when it does not exist or is no ordinary file), or
// a file this user may not write.
bool is_read_only_path(const std::string& host_path);
// The same for a file already looked at: `st` is what stat gave for `host_path`.
bool is_read_only_path(const std::string& host_path, const struct stat& st);

// Letters a-z to A-Z; every other byte unchanged.
char ascii_upper(char c);
std::string ascii_upper(std::string_view text);

// A file-size limit must end in a write error (101), not kill the program: SIGXFSZ is
// ignored once, at program start.
void ignore_file_size_signal();

// The mode bits a newly created file gets under the current umask.
mode_t creation_mode();

// The directory part and the last component of a host path ("." for none).
std::string dir_of(const std::string& host_path);
std::string base_of(const std::string& host_path);

// Flushes a directory, so that a rename in it is on the disk. A file system that
// cannot flush a directory is no failure.
void flush_dir(const std::string& host_dir);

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
// The same at the level of the system call, for a signal handler (async-signal-safe,
// nothing allocated): the descriptor, or -1 with errno set (EEXIST where the name is
// taken, by a link too).
int create_exclusive_fd(const char* host_path, mode_t mode);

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

struct ReplaceOptions {
  // An ordinary file at the name passes its permission bits (and, where the user may,
  // its owner and group) to the new file; otherwise the new file gets creation_mode().
  bool keep_mode = true;
  // The empty temporary is renamed over the name at once and then written: a failure
  // half-way leaves the created, partly written file at the name.
  bool publish_first = false;
  // A character device at the name is written to in place (DOS writes to NUL); else it
  // is refused with 5. It is never replaced.
  bool write_devices = false;
};

// Replaces the file at `host_target` anew with what `fill` writes to the descriptor it
// gets (fill returns false with errno set on a failure). A read-only file is refused
// with 5, also for root. A symbolic or hard link at the name is replaced: its target
// is never opened, written or created. At every instant the name holds the old file or
// the complete new one (unless publish_first). The directory is flushed at the end.
ReplaceResult replace_anew(const std::string& host_target, const std::function<bool(int fd)>& fill,
                           const ReplaceOptions& options = {});

// The same, step by step, for a writer that streams its output: begin() makes the
// temporary (or opens the device), the caller writes to fd(), commit() puts it in the
// name's place. Destroyed without a commit, it removes the temporary: the name keeps
// what it had.
class Replacement {
 public:
  Replacement() = default;
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  ReplaceResult begin(const std::string& host_target, const ReplaceOptions& options = {});
  int fd() const { return fd_; }
  // Flushes the new file to the disk, renames it over the name and flushes the
  // directory; the descriptor is closed either way.
  ReplaceResult commit();
  // Closes and removes the temporary (a published file stays as written).
  void abandon();

 private:
  std::string target_;
  std::string temp_;  // empty for a device or once renamed
  int fd_ = -1;
  bool device_ = false;
};

// The result of a failed system call as a ReplaceResult: the DOS code for `err`, or
// `fallback` where there is none.
ReplaceResult replace_failure(int err, int fallback);

}  // namespace dos
