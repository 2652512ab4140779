#include "batch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "dos_error.h"

namespace runpick {
namespace {

constexpr std::size_t kFlushSize = 16 * 1024;

}  // namespace

BatchFile::~BatchFile() {
  // Still open here only when a failure (a menu that cannot be read further) cut the
  // copy short: the part that was written is removed, as after a failed write.
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(name_.c_str());
  }
}

void BatchFile::create(const std::string& name) {
  // A file-size limit must show as a write error, not end the program by a signal.
  std::signal(SIGXFSZ, SIG_IGN);
  name_ = name;
  buffer_.clear();
  int fd;
  // Readable and writable by the user alone: between its writing and its run nobody
  // else (a group sharing the directory) may change the commands.
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    dos::fatal_error(dos::dos_code_from_errno(errno, dos::kAccessDenied), "create " + name);
  fd_ = fd;
}

void BatchFile::write_line(const std::string& text) {
  buffer_ += text;
  buffer_ += "\r\n";
  if (buffer_.size() >= kFlushSize) flush();
}

void BatchFile::close() {
  flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail(errno, "close ");
}

void BatchFile::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, "write ");
    }
    if (n == 0) fail(ENOSPC, "write ");
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void BatchFile::fail(int err, const char* what) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // The file is ours, made new by create(): a part of it must never run.
  ::unlink(name_.c_str());
  dos::fatal_error(dos::dos_code_from_errno(err, dos::kWriteError), what + name_);
}

}  // namespace runpick
