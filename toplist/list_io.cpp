#include "list_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos_error.h"

namespace toplist {
namespace {

constexpr char kCtrlZ = 26;

void report_errno(int fallback, const std::string& operation, const std::string& name) {
  dos::report_io_error(dos::dos_code_from_errno(errno, fallback), operation + " " + name);
}

}  // namespace

ListReader::ListReader(std::size_t buffer_size) : buffer_(std::max<std::size_t>(buffer_size, 1)) {
  long_line_.reserve(kLineCapacity);
}

ListReader::~ListReader() {
  if (fd_ >= 0) ::close(fd_);
}

void ListReader::open(const std::string& host_path, const std::string& dos_name) {
  close();
  name_ = dos_name;
  pos_ = end_ = 0;
  base_ = file_pos_ = line_start_ = line_length_ = 0;
  whole_line_ = {};
  ended_ = false;
  skip_lf_ = line_cut_ = line_cr_ = line_lf_ = false;
  identity_ = Identity{};
  fd_ = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    ended_ = true;
    report_errno(dos::kFileNotFound, "open", name_);
    return;
  }
  struct stat st;
  if (::fstat(fd_, &st) == 0) {
    identity_.size = static_cast<std::uint64_t>(st.st_size);
    identity_.mtime_ns =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  // The list is read once from start to end.
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void ListReader::fill() {
  pos_ = end_ = 0;
  base_ = file_pos_;
  if (ended_ || fd_ < 0) {
    ended_ = true;
    return;
  }
  ssize_t got;
  do {
    got = ::read(fd_, buffer_.data(), buffer_.size());
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    ended_ = true;
    if (got < 0) report_errno(dos::kReadError, "read", name_);
    return;
  }
  end_ = static_cast<std::size_t>(got);
  file_pos_ += end_;
  // Ctrl-Z ends the file: nothing behind it is read.
  if (const void* z = std::memchr(buffer_.data(), kCtrlZ, end_)) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.data());
    ended_ = true;
  }
}

bool ListReader::has_data() {
  while (pos_ == end_) {
    if (ended_) return false;
    fill();
  }
  return true;
}

void ListReader::skip_pending_lf() {
  if (!skip_lf_) return;
  skip_lf_ = false;
  line_lf_ = has_data() && buffer_[pos_] == '\n';
  if (line_lf_) ++pos_;
}

std::uint64_t ListReader::offset() {
  skip_pending_lf();
  return base_ + pos_;
}

bool ListReader::line_is_plain() {
  skip_pending_lf();
  return line_cr_ && line_lf_ && !line_cut_;
}

void ListReader::seek(std::uint64_t offset) {
  if (fd_ < 0) return;
  skip_lf_ = line_cr_ = line_lf_ = line_cut_ = false;
  line_length_ = 0;
  whole_line_ = {};
  if (offset >= base_ && offset <= base_ + end_) {
    // Still in the buffer: no need to read it again.
    pos_ = static_cast<std::size_t>(offset - base_);
    return;
  }
  pos_ = end_ = 0;
  base_ = file_pos_ = offset;
  ended_ = false;
  skip_lf_ = line_cr_ = line_lf_ = line_cut_ = false;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    ended_ = true;
    report_errno(dos::kReadError, "seek", name_);
  }
}

std::string_view ListReader::read_line() {
  skip_pending_lf();
  line_start_ = base_ + pos_;
  line_cr_ = line_lf_ = line_cut_ = false;
  line_length_ = 0;
  whole_line_ = {};
  if (!has_data()) return {};
  line_start_ = base_ + pos_;
  const char* start = buffer_.data() + pos_;
  std::size_t avail = end_ - pos_;
  if (const void* cr = std::memchr(start, '\r', avail)) {
    // The whole line lies in the buffer.
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
    pos_ += length + 1;
    skip_lf_ = line_cr_ = true;
    line_cut_ = length > kLineCapacity;
    line_length_ = length;
    whole_line_ = {start, length};
    return {start, std::min(length, kLineCapacity)};
  }
  // The line runs over the end of the buffer: keep its first 255 characters aside and
  // skip the rest up to its CR or the end of the file.
  std::uint64_t total = avail;
  long_line_.assign(start, std::min(avail, kLineCapacity));
  pos_ = end_;
  while (has_data()) {
    start = buffer_.data() + pos_;
    avail = end_ - pos_;
    const void* cr = std::memchr(start, '\r', avail);
    const std::size_t length =
        cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - start) : avail;
    total += length;
    if (long_line_.size() < kLineCapacity) {
      long_line_.append(start, std::min(length, kLineCapacity - long_line_.size()));
    }
    if (cr) {
      pos_ += length + 1;
      skip_lf_ = line_cr_ = true;
      break;
    }
    pos_ = end_;
  }
  line_cut_ = total > kLineCapacity;
  line_length_ = total;
  // The start of a longer line is gone from the buffer; a short one is kept aside.
  if (!line_cut_) whole_line_ = long_line_;
  return long_line_;
}

bool ListReader::at_eof() {
  skip_pending_lf();
  return !has_data();
}

void ListReader::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  pos_ = end_ = 0;
  ended_ = true;
  skip_lf_ = false;
}

void ListWriter::copy_from(int from, std::uint64_t offset, std::uint64_t length,
                           const std::string& from_name) {
  if (failed_ || fd_ < 0 || length == 0) return;
  flush();
  // The kernel copies the bytes without bringing them through this process.
  off_t in = static_cast<off_t>(offset);
  while (length > 0 && !failed_) {
    const ssize_t put = ::copy_file_range(from, &in, fd_, nullptr, length, 0);
    if (put > 0) {
      length -= static_cast<std::uint64_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put == 0) {
      // The file is shorter than it was: it ends early.
      failed_ = true;
      dos::report_io_error(dos::kReadError, "read " + from_name);
      return;
    }
    if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT || errno == EIO) {
      failed_ = true;
      report_errno(dos::kWriteError, "write", name_);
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
        report_errno(dos::kReadError, "read", from_name);
      } else {
        dos::report_io_error(dos::kReadError, "read " + from_name);
      }
      return;
    }
    write_through(buffer_.data(), static_cast<std::size_t>(got));
    in += got;
    length -= static_cast<std::uint64_t>(got);
  }
}

ListWriter::ListWriter(std::size_t buffer_size) : buffer_(std::max<std::size_t>(buffer_size, 2)) {}

ListWriter::~ListWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void ListWriter::create(const std::string& host_path, const std::string& dos_name,
                        bool follow_links) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  name_ = dos_name;
  used_ = 0;
  failed_ = false;
  // A file without write permission is read-only, as DOS sees it, also for root.
  struct stat st;
  if (::stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
    failed_ = true;
    dos::report_io_error(dos::kAccessDenied, "create " + name_);
    return;
  }
  // Nor is a temporary file written into a second name of another file (a hard link),
  // or into a device or pipe, which the rename would then put in the list's place.
  if (!follow_links && ::lstat(host_path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) &&
      (!S_ISREG(st.st_mode) || st.st_nlink > 1)) {
    failed_ = true;
    dos::report_io_error(dos::kAccessDenied, "create " + name_);
    return;
  }
  fd_ = ::open(host_path.c_str(),
               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW), 0666);
  if (fd_ < 0) {
    failed_ = true;
    if (errno == ELOOP) {  // a link in the file's place, refused above
      dos::report_io_error(dos::kAccessDenied, "create " + name_);
    } else {
      report_errno(dos::kAccessDenied, "create", name_);
    }
  }
}

void ListWriter::write_through(const char* data, std::size_t size) {
  while (size > 0 && !failed_) {
    const ssize_t put = ::write(fd_, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      report_errno(dos::kWriteError, "write", name_);
      return;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

void ListWriter::flush() {
  if (used_ > 0) write_through(buffer_.data(), used_);
  used_ = 0;
}

void ListWriter::write(std::string_view text) {
  if (failed_ || fd_ < 0 || text.empty()) return;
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

void ListWriter::write_line(std::string_view text) {
  write(text);
  write("\r\n");
}

void ListWriter::close() {
  if (fd_ < 0) return;
  if (!failed_) flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && !failed_) {
    failed_ = true;
    report_errno(dos::kWriteError, "close", name_);
  }
}

}  // namespace toplist
