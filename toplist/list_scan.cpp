#include "list_scan.h"

#include <algorithm>

#include "list_lines.h"

namespace toplist {
void list_edits::note(std::uint64_t begin, std::uint64_t end) {
  if (count > 0 && (begin <= spans[count - 1].end || count == kMaxSpans)) {
    spans[count - 1].end = std::max(spans[count - 1].end, end);
    return;
  }
  spans[count++] = span{begin, end};
}

bool skip_old_block(dos::BufferedReader& list) {
  // The closing test starts with the line behind the opening line; nothing else in
  // the block is looked at.
  while (!list.at_eof()) {
    if (is_closing_line(list.read_line())) return list.at_eof();
  }
  return true;
}

scan_totals scan_list(dos::BufferedReader& list, top_table& table) {
  scan_totals totals;
  for (;;) {
    const std::string_view line = list.read_line();
    const std::uint64_t start = list.line_start();
    if (is_opening_line(line)) {
      const bool ended = skip_old_block(list);
      totals.edits.note(start, list.offset());
      if (ended) break;
      continue;
    }
    if (is_entry_line(line)) {
      ++totals.total_files;
      const int counter = download_counter(line);
      if (counter >= 0) {
        totals.total_downloads += static_cast<unsigned>(counter);
        table.rank_entry(static_cast<unsigned>(counter), line);
      }
    }
    if (!list.line_is_plain()) totals.edits.note(start, list.offset());
    if (list.at_eof()) break;
  }
  totals.edits.list_end = list.offset();
  return totals;
}

}  // namespace toplist
