#include "list_scan.h"

#include <algorithm>
#include <string_view>

#include "list_lines.h"

namespace toplist {
namespace {

// Counts one line outside the blocks: an entry line adds to the files, and its counter,
// where it has one, to the downloads and to the ranking.
void count_line(std::string_view head, scan_totals& totals, top_table& table) {
  if (!is_entry_line(head)) return;
  ++totals.total_files;
  const int counter = download_counter(head);
  if (counter >= 0) {
    totals.total_downloads += static_cast<unsigned>(counter);
    table.rank_entry(static_cast<unsigned>(counter), head);
  }
}

}  // namespace

void list_edits::note(std::uint64_t begin, std::uint64_t end) {
  if (count > 0 && (begin <= spans[count - 1].end || count == kMaxSpans)) {
    spans[count - 1].end = std::max(spans[count - 1].end, end);
    return;
  }
  spans[count++] = span{begin, end};
}

bool skip_old_block(list_reader& list) {
  // The closing test starts with the line behind the opening line; nothing else in
  // the block is looked at.
  while (!list.at_end()) {
    if (is_closing_line(list.read_line().head)) return list.at_end();
  }
  return true;
}

scan_totals scan_list(list_reader& list, top_table& table) {
  scan_totals totals;
  for (;;) {
    const list_line& line = list.read_line();
    if (is_opening_line(line.head)) {
      const std::uint64_t start = line.start;
      const bool ended = skip_old_block(list);
      totals.edits.note(start, list.offset());
      if (ended) break;
      continue;
    }
    count_line(line.head, totals, table);
    if (!line.plain) totals.edits.note(line.start, list.offset());
    if (list.at_end()) break;
  }
  totals.edits.list_end = list.offset();
  return totals;
}

}  // namespace toplist
