#include "list_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos_error.h"

namespace toplist {
namespace {

constexpr char kCtrlZ = 26;

// The block, and room behind it up to the end of its last window of CRs.
std::size_t buffer_size_for(std::size_t block_size) {
  return (block_size + kCrBitsWidth - 1) / kCrBitsWidth * kCrBitsWidth;
}

}  // namespace

ListReader::ListReader(const dos::InputFile& list, std::size_t block_size)
    : list_(list),
      buffer_(buffer_size_for(std::max<std::size_t>(block_size, 1))),
      block_size_(std::max<std::size_t>(block_size, 1)) {
  head_.reserve(kHeadSize);
}

void ListReader::aim_window() {
  window_ = pos_ - pos_ % kCrBitsWidth;
  crs_ = window_ < end_ ? window_bits(window_) & (~std::uint64_t{0} << (pos_ - window_)) : 0;
}

bool ListReader::fill() {
  if (ended_) return false;
  base_ += end_;
  pos_ = end_ = window_ = 0;
  crs_ = 0;
  const std::size_t want = block_size_;
  ssize_t got = 0;
  for (;;) {
    got = ::pread(list_.fd(), buffer_.data(), want, static_cast<off_t>(base_));
    if (got >= 0 || errno != EINTR) break;
  }
  if (got <= 0) {
    ended_ = true;
    if (got < 0) {
      dos::report_io_error(dos::dos_code_from_errno(errno, dos::kReadError),
                           "read " + list_.name());
    }
    return false;
  }
  end_ = static_cast<std::size_t>(got);
  // Ctrl-Z ends the lines: nothing behind it is looked at.
  if (const void* z = std::memchr(buffer_.data(), kCtrlZ, end_)) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.data());
    ended_ = true;
  }
  aim_window();
  return end_ > 0;
}

const ListLine& ListReader::read_line_across() {
  // The line runs over the end of the block (or its CR is the block's last byte):
  // its head is kept aside while the blocks behind it are read.
  if (pos_ == end_) fill();
  line_ = ListLine{};
  line_.start = offset();
  head_.clear();
  std::uint64_t length = 0;
  bool cr_found = false;
  while (pos_ < end_ || fill()) {
    const char* start = buffer_.data() + pos_;
    const std::size_t avail = end_ - pos_;
    const void* cr = std::memchr(start, '\r', avail);
    const std::size_t part =
        cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - start) : avail;
    if (head_.size() < kHeadSize) head_.append(start, std::min(part, kHeadSize - head_.size()));
    length += part;
    pos_ += part;
    if (cr != nullptr) {
      ++pos_;
      cr_found = true;
      break;
    }
  }
  bool lf = false;
  if (cr_found && (pos_ < end_ || fill())) {
    lf = buffer_.data()[pos_] == '\n';
    if (lf) ++pos_;
  }
  line_.length = length;
  line_.end = offset();
  line_.head = head_;
  if (length <= kHeadSize) line_.whole = head_;
  line_.plain = lf && length <= kHeadSize;
  aim_window();
  return line_;
}

void ListReader::seek(std::uint64_t offset) {
  if (offset >= base_ && offset <= base_ + end_) {
    // Still in the buffer: no need to read it again.
    pos_ = static_cast<std::size_t>(offset - base_);
  } else {
    base_ = offset;
    pos_ = end_ = 0;
    ended_ = false;
  }
  aim_window();
}

}  // namespace toplist
