// Large-block access to files of any size in constant memory: an input file opened
// with its identity, and a writer that ends lines with CR LF.
//
// The input is opened through open_input (file_ops.h): a FIFO, a socket or a directory
// is refused at once (5), never waited on.
//
// Writing: every line ends with CR LF. The writer never opens a file itself: it writes
// to a descriptor that the caller made (a Replacement, create_exclusive) and closes.
//
// Failures go through dos::report_io_error with the file's DOS name as the place
// ("read FILES.BBS"), which is fatal outside a dos::TestedIo scope.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "posix_file.h"

namespace dos {

inline constexpr std::size_t kShortStringCapacity = 255;
inline constexpr std::size_t kDefaultBufferSize = 128 * 1024;
inline constexpr std::size_t kPageSize = 4096;

// Memory for whole blocks of a file, starting on a page boundary: the kernel copies
// file data into such a block several times faster than into one that starts inside a
// page (200 MB from the page cache: 0.02 s against 0.09 s). Its bytes start undefined;
// a large one takes memory only where it is written.
class PageBuffer {
 public:
  explicit PageBuffer(std::size_t size);
  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Release {
    void operator()(char* data) const;
  };
  std::unique_ptr<char, Release> data_;
  std::size_t size_;
};

// FileIdentity and identity_of come from posix_file.h.

// An existing file opened for reading only, with what it was when it was opened; the
// caller reads it through fd() (toplist's list passes read it in blocks of their own).
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens an existing host file for reading only; `dos_name` names it in reports.
  void open(const std::string& host_path, const std::string& dos_name);
  bool is_open() const { return fd_ >= 0; }

  // The opened file as it was when it was opened (its size counts every byte, also
  // those behind a Ctrl-Z).
  const FileIdentity& identity() const { return identity_; }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

  void close();

 private:
  std::string name_;
  FileIdentity identity_;
  int fd_ = -1;
};

class BufferedWriter {
 public:
  explicit BufferedWriter(std::size_t buffer_size = kDefaultBufferSize);
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  // Writes to `fd` from its current position on; the caller keeps the descriptor and
  // closes it. `dos_name` names the file in reports. Bytes still buffered when the
  // writer is started again or destroyed without flush() are dropped.
  void start(int fd, const std::string& dos_name);

  // For a file that the caller flushes to the disk once it is complete: from here on,
  // the disk starts writing each piece of `piece` bytes as soon as it is written, so
  // that the flush at the end has little left to wait for. It flushes nothing itself
  // and changes no byte; it is only ever a head start.
  static constexpr std::uint64_t kWriteBackPiece = 8 * 1024 * 1024;
  void write_back_early(std::uint64_t piece = kWriteBackPiece);

  void write(std::string_view text);
  void write_line(std::string_view text);  // text, CR, LF
  // Appends `length` bytes of the file `from` (read from `offset` on) unchanged;
  // `from_name` names it in reports. A file that holds fewer bytes there ends early
  // (a read error).
  void copy_from(int from, std::uint64_t offset, std::uint64_t length,
                 const std::string& from_name);

  // Writes out what is buffered; a failure is reported here. True when every write
  // since start() went through.
  bool flush();
  bool failed() const { return failed_; }

 private:
  void write_through(const char* data, std::size_t size);
  void wrote(std::uint64_t size);

  PageBuffer buffer_;
  std::string name_;
  int fd_ = -1;
  std::size_t used_ = 0;
  bool failed_ = false;
  bool early_ = false;  // write_back_early()
  std::uint64_t piece_ = kWriteBackPiece;
  std::uint64_t at_ = 0;            // the file offset of the next write
  std::uint64_t written_back_ = 0;  // the disk writes everything before this offset
};

}  // namespace dos
