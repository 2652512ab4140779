#include "list_scan.h"

#include "list_lines.h"

namespace toplist {

bool skip_old_block(ListReader& list) {
  // The closing test starts with the line behind the opening line; nothing else in
  // the block is looked at.
  while (!list.at_eof()) {
    if (is_closing_line(list.read_line())) return list.at_eof();
  }
  return true;
}

scan_totals scan_list(ListReader& list, top_table& table) {
  scan_totals totals;
  for (;;) {
    const std::string_view line = list.read_line();
    if (is_opening_line(line)) {
      if (skip_old_block(list)) break;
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
    if (list.at_eof()) break;
  }
  return totals;
}

}  // namespace toplist
