// The lines of a file list for the two passes over it. The list is read in large
// blocks straight into a page-aligned buffer, and each call hands out one whole line
// with all that a pass asks of it. The line ends come from a mask of the CRs of 64
// bytes at a time (cr_bits.h), so that a list of millions of short lines costs a few
// instructions a line.
//
// The line rules are DOS's: CR ends a line and an LF right behind it belongs to it; a
// lone LF is an ordinary character; a Ctrl-Z or the file's end ends the lines; reading at the end
// gives an empty line, so an empty list reads as one empty line. A read error is reported as "read
// NAME".
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "buffered_io.h"
#include "cr_bits.h"

namespace toplist {

// Blocks of 64 KiB: larger ones read no faster (what makes the reading fast is a
// buffer on a page boundary, see dos::PageBuffer), and the block stays in the CPU's
// cache while its lines are looked at.
inline constexpr std::size_t kListBlockSize = 64 * 1024;

// What a line is to the passes.
struct ListLine {
  std::uint64_t start = 0;   // the file offset of its first character
  std::uint64_t length = 0;  // its characters before the CR, or the end of the lines
  // Its first characters, up to 255: what tells an entry, a counter or a marker.
  std::string_view head;
  // All of it, when the reader held it at once; else empty (then `start` and `length`
  // tell where it lies in the file).
  std::string_view whole;
  // The file offset behind its line end (its CR and the LF behind it).
  std::uint64_t end = 0;
  // Ended by CR LF and no longer than 255 characters: written back with a CR LF, it
  // comes back byte for byte, and the scan saw all of it.
  bool plain = false;
};

class ListReader {
 public:
  // `list` is the opened list (its descriptor, name and identity); it must stay open
  // while this reader is used. Reading starts at the file's start.
  explicit ListReader(const dos::InputFile& list, std::size_t block_size = kListBlockSize);

  // The next line; its views stay valid until the next call of read_line(), at_end()
  // or seek().
  const ListLine& read_line() {
    const std::size_t cr = next_cr(window_, crs_);
    // The common case: the line, its CR and the character behind it are all here.
    if (cr + 1 < end_) {
      pos_ = take_line(pos_, cr, line_);
      crs_ &= crs_ - 1;  // that CR is passed
      return line_;
    }
    return read_line_across();
  }

  // Hands every line from here to the end to `visit(const ListLine&)`, just as
  // read_line() and at_end() would, only faster: the lines that lie whole in a block go
  // through a loop that keeps the reader's place in registers. `visit` must not use
  // the reader.
  template <typename Visit>
  void for_each_line(Visit&& visit) {
    do {
      if (!visit_whole_lines(visit)) visit(read_line_across());
    } while (!at_end());
  }

  // True when nothing more can be read. Call it after handling the line just read.
  bool at_end() { return pos_ == end_ && !fill(); }

  // Where the line just read ends, behind its line end; at the end of the lines, the
  // offset of the Ctrl-Z or the file's size.
  std::uint64_t offset() const { return base_ + pos_; }

  // Goes on reading at `offset`, which must be the start of a line.
  void seek(std::uint64_t offset);

  const dos::InputFile& file() const { return list_; }

 private:
  static constexpr std::size_t kHeadSize = dos::kShortStringCapacity;

  // The buffer offset of the first CR of `crs` (the CRs of the window of 64 bytes at
  // `window`) or of the windows behind it, or end_ when the block holds none. Moves the
  // window on to the one that holds it.
  std::size_t next_cr(std::size_t& window, std::uint64_t& crs) const {
    while (crs == 0) {
      if (window + kCrBitsWidth >= end_) return end_;
      window += kCrBitsWidth;
      crs = window_bits(window);
    }
    return window + static_cast<std::size_t>(std::countr_zero(crs));
  }
  // The CRs of the window at `window`, none at or behind end_.
  std::uint64_t window_bits(std::size_t window) const {
    const std::uint64_t bits = cr_bits(buffer_.data() + window);
    const std::size_t left = end_ - window;
    return left >= kCrBitsWidth ? bits : bits & ((std::uint64_t{1} << left) - 1);
  }
  // Fills `line` with the line from buffer offset `pos` to the CR at `cr`, which is not
  // the block's last byte; returns the buffer offset behind its line end.
  std::size_t take_line(std::size_t pos, std::size_t cr, ListLine& line) const {
    const char* start = buffer_.data() + pos;
    const std::size_t length = cr - pos;
    const bool lf = buffer_.data()[cr + 1] == '\n';
    const std::size_t behind = cr + (lf ? 2 : 1);
    line.start = base_ + pos;
    line.length = length;
    line.whole = std::string_view(start, length);
    line.head = std::string_view(start, length <= kHeadSize ? length : kHeadSize);
    line.end = base_ + behind;
    line.plain = lf && length <= kHeadSize;
    return behind;
  }
  // The loop of for_each_line(): the lines from pos_ on that lie whole in the block,
  // up to the block's end. False when the line at pos_ does not.
  template <typename Visit>
  bool visit_whole_lines(Visit& visit) {
    std::size_t pos = pos_;
    std::size_t window = window_;
    std::uint64_t crs = crs_;
    ListLine line;
    bool any = false;
    while (pos < end_) {
      const std::size_t cr = next_cr(window, crs);
      if (cr + 1 >= end_) break;
      pos = take_line(pos, cr, line);
      crs &= crs - 1;
      any = true;
      visit(line);
    }
    pos_ = pos;
    window_ = window;
    crs_ = crs;
    return any;
  }
  // Puts the window around pos_ after the position jumped.
  void aim_window();

  const ListLine& read_line_across();
  bool fill();

  const dos::InputFile& list_;
  dos::PageBuffer buffer_;
  std::size_t block_size_;
  std::string head_;  // the head of a line that runs over the end of a block
  ListLine line_;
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
