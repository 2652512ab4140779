// The first pass over a file list: classifies every line, passes over old top-ten
// blocks, counts the entry lines and their download counters, and ranks every entry
// that carries a counter, in file order.
//
// It also notes where the rewrite has work to do: the lines that do not come back
// unchanged (an old block, a line without CR LF), and the lines longer than 255
// characters, which the scan sees cut and the rewrite writes out whole. Everywhere
// else the rewritten list is the old one byte for byte, so the second pass can copy
// those stretches as they stand.
#pragma once

#include <array>
#include <cstdint>

#include "list_reader.h"
#include "top_table.h"

namespace toplist {

// Where the rewrite must go through the list line by line: up to 32 byte ranges, in
// file order, each from a line start to the offset behind the last line it covers.
// Between them (and before the first and after the last) the list comes back as it
// stands. When more places need work than there are ranges, the last range grows to
// take them in.
struct ListEdits {
  struct Span {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
  };
  static constexpr int kMaxSpans = 32;

  std::array<Span, kMaxSpans> spans{};
  int count = 0;
  std::uint64_t list_end = 0;  // where the list ends (its size, or a Ctrl-Z)
  bool whole = false;          // go through the whole list line by line

  // Marks [begin, end) as needing the line-by-line rewrite.
  void note(std::uint64_t begin, std::uint64_t end);
};

// The area statistic. Counted wide, so a list of more than 65535 entries or
// downloads shows its true totals.
struct ScanTotals {
  std::uint64_t total_files = 0;
  std::uint64_t total_downloads = 0;
  ListEdits edits;
};

// Reads the list from the reader's position (its first line) to its end.
ScanTotals scan_list(ListReader& list, TopTable& table);

// Where a scan of a part of the list stands: outside the old blocks, or inside the
// one whose opening line starts at `block_start`.
struct ScanState {
  bool in_block = false;
  std::uint64_t block_start = 0;
};

// The steps of scan_list().
// Scans from where `list` stands to where its lines end (or the reader's limit),
// starting in the state `from`; adds to `totals` and `table` and gives the state it
// ends in. A block still open at the end is not noted yet.
ScanState scan_lines(ListReader& list, ScanState from, ScanTotals& totals, TopTable& table);
// Ends a scan whose lines ended at `lines_end` in the state `last`: a block still open
// runs to the end.
void finish_scan(ScanState last, std::uint64_t lines_end, ScanTotals& totals);

// Called after an opening line has been read: reads on through the first line that
// begins with the closing marker, or to the end. Returns true when the file ended
// with the block, that is, nothing is left to read.
bool skip_old_block(ListReader& list);

}  // namespace toplist
