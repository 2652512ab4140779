// The first pass over a file list: classifies every line, passes over old top-ten
// blocks, counts the entry lines and their download counters, and ranks every entry
// that carries a counter, in file order.
#pragma once

#include <cstdint>

#include "list_io.h"
#include "top_table.h"

namespace toplist {

// The area statistic. Counted wide, so a list of more than 65535 entries or
// downloads shows its true totals.
struct scan_totals {
  std::uint64_t total_files = 0;
  std::uint64_t total_downloads = 0;
};

// Reads the opened list from its current line to its end.
scan_totals scan_list(ListReader& list, top_table& table);

// Called after an opening line has been read: reads on through the first line that
// begins with the closing marker, or to the end. Returns true when the file ended
// with the block, that is, nothing is left to read.
bool skip_old_block(ListReader& list);

}  // namespace toplist
