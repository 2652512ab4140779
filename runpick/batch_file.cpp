#include "batch_file.h"

#include <unistd.h>

#include <cerrno>

#include "dos_error.h"
#include "file_ops.h"

namespace runpick {
namespace {

constexpr std::size_t kFlushSize = 16 * 1024;

}  // namespace

BatchFile::~BatchFile() {
  // Still open here only when a failure (a menu that cannot be read further) cut the
  // copy short: the part that was written is removed, as after a failed write.
  if (fd_ >= 0) {
    ::close(fd_);
    if (!finished_) ::unlink(name_.c_str());
  }
}

void BatchFile::create(const std::string& name) {
  name_ = name;
  finished_ = false;
  buffer_.clear();
  // Readable and writable by the user alone: between its writing and its run nobody
  // else (a group sharing the directory) may change the commands. Only a free name is
  // taken: a file or link that stands there (put there after the old batch file was
  // deleted) is never opened.
  const dos::FileResult made = dos::create_exclusive(name, 0600);
  if (!made.ok()) dos::fatal_error(made.error, "create " + name, made.err_no);
  fd_ = made.fd;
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

void BatchFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  ::unlink(name_.c_str());
}

void BatchFile::finish() {
  flush();
  finished_ = true;
}

void BatchFile::flush() {
  if (!dos::write_all(fd_, buffer_)) fail(errno, "write ");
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
