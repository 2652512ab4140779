// The lines of a file list for the two passes over it. The list is read in large
// blocks straight into a page-aligned buffer, and each call hands out one whole line
// with all that a pass asks of it. The line ends come from a mask of the CRs of 64
// bytes at a time (cr_bits.h), so that a list of millions of short lines costs a few
// instructions a line.
//
// The line rules are those of dos::BufferedReader (buffered_io.h): CR ends a line and
// an LF right behind it belongs to it; a lone LF is an ordinary character; a Ctrl-Z or
// the file's end ends the lines; reading at the end gives an empty line, so an empty
// list reads as one empty line. A read error is reported as "read NAME".
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "buffered_io.h"
#include "cr_bits.h"

namespace toplist {

// Blocks of 256 KiB: few system calls, and the block still stays in the CPU's cache
// while its lines are looked at.
inline constexpr std::size_t kListBlockSize = 256 * 1024;

// What a line is to the passes.
struct list_line {
  std::uint64_t start = 0;   // the file offset of its first character
  std::uint64_t length = 0;  // its characters before the CR, or the end of the lines
  // Its first characters, up to 255: what tells an entry, a counter or a marker.
  std::string_view head;
  // All of it, when the reader held it at once; else empty (then `start` and `length`
  // tell where it lies in the file).
  std::string_view whole;
  // Ended by CR LF and no longer than 255 characters: written back with a CR LF, it
  // comes back byte for byte, and the scan saw all of it.
  bool plain = false;
};

class list_reader {
 public:
  // `list` is the opened list (its descriptor, name and identity); it must stay open
  // while this reader is used. Reading starts at the file's start.
  explicit list_reader(const dos::BufferedReader& list, std::size_t block_size = kListBlockSize);

  // The next line; its views stay valid until the next call of read_line(), at_end()
  // or seek().
  const list_line& read_line() {
    const std::size_t cr = next_cr();
    // The common case: the line, its CR and the character behind it are all here.
    if (cr + 1 < end_) {
      const char* start = buffer_.data() + pos_;
      const std::size_t length = cr - pos_;
      const bool lf = buffer_.data()[cr + 1] == '\n';
      // Made from locals, not read back from line_: that costs a stall per line.
      line_.start = base_ + pos_;
      line_.length = length;
      line_.whole = std::string_view(start, length);
      line_.head = std::string_view(start, length <= kHeadSize ? length : kHeadSize);
      line_.plain = lf && length <= kHeadSize;
      pos_ = cr + (lf ? 2 : 1);
      crs_ &= crs_ - 1;  // that CR is passed
      return line_;
    }
    return read_line_across();
  }

  // True when nothing more can be read. Call it after handling the line just read.
  bool at_end() { return pos_ == end_ && !fill(); }

  // Where the line just read ends, behind its line end; at the end of the lines, the
  // offset of the Ctrl-Z or the file's size.
  std::uint64_t offset() const { return base_ + pos_; }

  // Goes on reading at `offset`, which must be the start of a line.
  void seek(std::uint64_t offset);

  const dos::BufferedReader& file() const { return list_; }

 private:
  static constexpr std::size_t kHeadSize = dos::kShortStringCapacity;

  // The buffer offset of the first CR at or behind pos_, or end_ when there is none.
  std::size_t next_cr() {
    while (crs_ == 0) {
      if (window_ + kCrBitsWidth >= end_) return end_;
      window_ += kCrBitsWidth;
      crs_ = window_bits();
    }
    return window_ + static_cast<std::size_t>(std::countr_zero(crs_));
  }
  // The CRs of the window, none at or behind end_.
  std::uint64_t window_bits() const {
    const std::uint64_t bits = cr_bits(buffer_.data() + window_);
    const std::size_t left = end_ - window_;
    return left >= kCrBitsWidth ? bits : bits & ((std::uint64_t{1} << left) - 1);
  }
  // Puts the window around pos_ after the position jumped.
  void aim_window();

  const list_line& read_line_across();
  bool fill();

  const dos::BufferedReader& list_;
  dos::PageBuffer buffer_;
  std::size_t block_size_;
  std::string head_;  // the head of a line that runs over the end of a block
  list_line line_;
  std::uint64_t base_ = 0;  // the file offset of the buffer's first byte
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  // The CRs in the 64 bytes from window_ on, one bit each, those before pos_ cleared:
  // the CRs behind them come from the windows further on.
  std::size_t window_ = 0;
  std::uint64_t crs_ = 0;
  bool ended_ = false;  // the buffer holds the last of the lines
};

}  // namespace toplist
