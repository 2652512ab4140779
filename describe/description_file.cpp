#include "description_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos_error.h"
#include "dos_file.h"
#include "dos_path.h"

namespace describe {
namespace {

constexpr std::size_t kFlushSize = 64 * 1024;

}  // namespace

DescriptionFile::~DescriptionFile() {
  if (fd_ < 0) return;
  if (!failed_) {
    const off_t length = ::lseek(fd_, 0, SEEK_CUR);
    const off_t written = length + static_cast<off_t>(buffer_.size());
    if (dos::write_all(fd_, buffer_.data(), buffer_.size()) && length >= 0 && regular_ &&
        written < old_size_) {
      [[maybe_unused]] int rc = ::ftruncate(fd_, written);
    }
  }
  ::close(fd_);
}

void DescriptionFile::create(const std::string& desc_name, const std::string& input_host_path) {
  name_ = desc_name;
  const std::string place = "open " + desc_name;
  const dos::HostPath host = dos::to_host_path(desc_name);
  if (host.error != 0) {
    dos::report_io_error(dos::kPathNotFound, place);
    return;
  }
  // One look at the target serves both tests: is it the input, and may it be written?
  struct stat st {};
  const bool exists = ::stat(host.path.c_str(), &st) == 0;
  struct stat in {};
  if (exists && !input_host_path.empty() && ::stat(input_host_path.c_str(), &in) == 0 &&
      in.st_dev == st.st_dev && in.st_ino == st.st_ino) {
    const std::string message =
        "describe: " + desc_name + " is the file being described; nothing was written.\n";
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, message.data(), message.size());
    dos::end_program(kSameFileExit);
  }
  // A directory is no file; a file without write permission is read-only on DOS, and
  // stays so even for root.
  if (exists && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0))) {
    dos::report_io_error(dos::kAccessDenied, place);
    return;
  }
  int fd;
  do {
    fd = ::open(host.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    dos::report_io_error(err == ENOENT ? dos::not_found_code(host.path)
                                       : dos::dos_code_from_errno(err, dos::kAccessDenied),
                         place);
    return;
  }
  fd_ = fd;
  // Only a regular file is cut to length; a device (/dev/null) or a pipe is not.
  regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  old_size_ = regular_ ? st.st_size : 0;
  buffer_.reserve(256);
}

bool DescriptionFile::flush() {
  if (buffer_.empty()) return true;
  if (!dos::write_all(fd_, buffer_.data(), buffer_.size())) {
    failed_ = true;
    dos::report_io_error(dos::dos_code_from_errno(errno, dos::kWriteError), "write " + name_);
    return false;
  }
  buffer_.clear();
  return true;
}

void DescriptionFile::write(const std::string& bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kFlushSize) flush();
}

void DescriptionFile::write_byte(char byte) {
  buffer_.push_back(byte);
  if (buffer_.size() >= kFlushSize) flush();
}

void DescriptionFile::close() {
  if (fd_ < 0) {
    dos::report_io_error(dos::kFileNotOpen, "close " + name_);
    return;
  }
  const std::string place = "close " + name_;
  int err = 0;
  if (!dos::write_all(fd_, buffer_.data(), buffer_.size())) err = errno;
  buffer_.clear();
  if (err == 0 && regular_) {
    // Cut what is left of the former content; a file no longer than the new one has
    // nothing to cut.
    const off_t length = ::lseek(fd_, 0, SEEK_CUR);
    if (length < 0) {
      err = errno;
    } else if (length < old_size_ && ::ftruncate(fd_, length) != 0) {
      err = errno;
    }
  }
  if (::close(fd_) != 0 && err == 0 && errno != EINTR) err = errno;
  fd_ = -1;
  if (err != 0) dos::report_io_error(dos::dos_code_from_errno(err, dos::kWriteError), place);
}

}  // namespace describe
