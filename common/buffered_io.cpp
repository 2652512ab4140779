#include "buffered_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "dos_error.h"
#include "file_ops.h"

namespace dos {
namespace {

constexpr char kCtrlZ = 26;

void report_errno(int fallback, const std::string& operation, const std::string& name) {
  report_io_error(dos_code_from_errno(errno, fallback), operation + " " + name);
}

}  // namespace

PageBuffer::PageBuffer(std::size_t size)
    : data_(static_cast<char*>(::operator new (size, std::align_val_t{kPageSize}))), size_(size) {}

void PageBuffer::Release::operator()(char* data) const {
  ::operator delete (data, std::align_val_t{kPageSize});
}

InputFile::~InputFile() {
  close();
}

void InputFile::open(const std::string& host_path, const std::string& dos_name) {
  close();
  name_ = dos_name;
  identity_ = FileIdentity{};
  const FileResult opened = open_input(host_path);
  if (!opened.ok()) {
    report_io_error(opened.error, "open " + name_, opened.err_no);
    return;
  }
  fd_ = opened.fd;
  struct stat st;
  if (::fstat(fd_, &st) == 0) identity_ = identity_of(st);
  // The file is read once from start to end.
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void InputFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

BufferedWriter::BufferedWriter(std::size_t buffer_size)
    : buffer_(std::max<std::size_t>(buffer_size, 2)) {}

void BufferedWriter::start(int fd, const std::string& dos_name) {
  fd_ = fd;
  name_ = dos_name;
  used_ = 0;
  failed_ = fd < 0;
  early_ = false;
}

void BufferedWriter::write_back_early(std::uint64_t piece) {
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return;  // a pipe or the like: nothing to write back
  early_ = true;
  piece_ = std::max<std::uint64_t>(piece, 1);
  at_ = written_back_ = static_cast<std::uint64_t>(at);
}

void BufferedWriter::wrote(std::uint64_t size) {
  if (!early_) return;
  at_ += size;
  if (at_ - written_back_ < piece_) return;
  // Only starts the writing: it waits for no disk, and a failure of the disk shows
  // in the flush at the end, which the caller does in any case.
  ::sync_file_range(fd_, static_cast<off_t>(written_back_), static_cast<off_t>(at_ - written_back_),
                    SYNC_FILE_RANGE_WRITE);
  written_back_ = at_;
}

void BufferedWriter::write_through(const char* data, std::size_t size) {
  if (failed_ || size == 0) return;
  if (!write_all(fd_, data, size)) {
    failed_ = true;
    report_errno(kWriteError, "write", name_);
    return;
  }
  wrote(size);
}

bool BufferedWriter::flush() {
  if (used_ > 0) write_through(buffer_.data(), used_);
  used_ = 0;
  return !failed_;
}

void BufferedWriter::write(std::string_view text) {
  if (failed_ || text.empty()) return;
  if (text.size() > buffer_.size() - used_) {
    flush();
    if (text.size() >= buffer_.size()) {
      write_through(text.data(), text.size());
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
}

void BufferedWriter::write_line(std::string_view text) {
  write(text);
  write("\r\n");
}

void BufferedWriter::copy_from(int from, std::uint64_t offset, std::uint64_t length,
                               const std::string& from_name) {
  if (failed_ || length == 0) return;
  if (!flush()) return;
  // The kernel copies the bytes without bringing them through this process.
  off_t in = static_cast<off_t>(offset);
  while (length > 0) {
    // In pieces when the disk is to start on each as soon as it is there.
    const std::uint64_t piece = early_ ? std::min(length, piece_) : length;
    const ssize_t put = ::copy_file_range(from, &in, fd_, nullptr, piece, 0);
    if (put > 0) {
      length -= static_cast<std::uint64_t>(put);
      wrote(static_cast<std::uint64_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put == 0) {
      // The file is shorter than it was: it ends early.
      failed_ = true;
      report_io_error(kReadError, "read " + from_name);
      return;
    }
    if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT || errno == EIO) {
      failed_ = true;
      report_errno(kWriteError, "write", name_);
      return;
    }
    break;  // no kernel copy between these files: copy through the buffer below
  }
  while (length > 0 && !failed_) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer_.size()));
    const ssize_t got = ::pread(from, buffer_.data(), want, in);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      failed_ = true;
      if (got < 0) {
        report_errno(kReadError, "read", from_name);
      } else {
        report_io_error(kReadError, "read " + from_name);
      }
      return;
    }
    write_through(buffer_.data(), static_cast<std::size_t>(got));
    in += got;
    length -= static_cast<std::uint64_t>(got);
  }
}

}  // namespace dos
