// The first pass over a file list: classifies every line, passes over old top-ten
// blocks, counts the entry lines and their download counters, and ranks every entry
// that carries a counter, in file order.
//
// It also notes where the rewrite has work to do: the byte range from the first to
// the end of the last line that does not come back unchanged (an old block, a line
// cut to 255 characters, a line without CR LF). Outside that range the rewritten list
// is the old one byte for byte, so the second pass can copy it as it stands.
#pragma once

#include <cstdint>

#include "list_io.h"
#include "top_table.h"

namespace toplist {

// The part of the list that the rewrite must go through line by line.
struct edit_span {
  bool any = false;            // false: the whole list comes back unchanged
  std::uint64_t begin = 0;     // a line start
  std::uint64_t end = 0;       // the offset behind the last changed line or block
  std::uint64_t list_end = 0;  // where the list ends (its size, or a Ctrl-Z)
};

// The area statistic. Counted wide, so a list of more than 65535 entries or
// downloads shows its true totals.
struct scan_totals {
  std::uint64_t total_files = 0;
  std::uint64_t total_downloads = 0;
  edit_span edits;
};

// Reads the opened list from its first line to its end.
scan_totals scan_list(ListReader& list, top_table& table);

// Called after an opening line has been read: reads on through the first line that
// begins with the closing marker, or to the end. Returns true when the file ended
// with the block, that is, nothing is left to read.
bool skip_old_block(ListReader& list);

}  // namespace toplist
