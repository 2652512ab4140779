#include "list_scan.h"

#include <algorithm>
#include <string_view>

#include "list_lines.h"

namespace toplist {
namespace {

// Counts one line outside the blocks: an entry line adds to the files, and its counter,
// where it has one, to the downloads and to the ranking. Added without a branch, as
// classify_line() tells them.
void count_line(const LineKind& kind, std::string_view head, ScanTotals& totals, TopTable& table) {
  totals.total_files += kind.entry ? 1 : 0;
  const int counter = kind.entry ? kind.counter : -1;
  totals.total_downloads += static_cast<unsigned>(std::max(counter, 0));
  if (table.would_rank(counter)) table.rank_entry(static_cast<unsigned>(counter), head);
}

}  // namespace

void ListEdits::note(std::uint64_t begin, std::uint64_t end) {
  if (count > 0 && (begin <= spans[count - 1].end || count == kMaxSpans)) {
    spans[count - 1].end = std::max(spans[count - 1].end, end);
    return;
  }
  spans[count++] = Span{begin, end};
}

bool skip_old_block(ListReader& list) {
  // The closing test starts with the line behind the opening line; nothing else in
  // the block is looked at.
  while (!list.at_end()) {
    if (is_closing_line(list.read_line().head)) return list.at_end();
  }
  return true;
}

ScanState scan_lines(ListReader& list, ScanState from, ScanTotals& totals, TopTable& table) {
  ScanState state = from;
  // Inlined into the reader's loop: called for each of millions of lines.
  list.for_each_line([&](const ListLine& line) __attribute__((always_inline)) {
    if (state.in_block) {
      // The closing test starts with the line behind the opening line; nothing else
      // in the block is looked at.
      if (is_closing_line(line.head)) {
        state.in_block = false;
        totals.edits.note(state.block_start, line.end);
      }
      return;
    }
    const LineKind kind = classify_line(line.head);
    if (kind.opening) {
      state = {true, line.start};
      return;
    }
    count_line(kind, line.head, totals, table);
    if (!line.plain) totals.edits.note(line.start, line.end);
  });
  return state;
}

void finish_scan(ScanState last, std::uint64_t lines_end, ScanTotals& totals) {
  if (last.in_block) totals.edits.note(last.block_start, lines_end);
  totals.edits.list_end = lines_end;
}

ScanTotals scan_list(ListReader& list, TopTable& table) {
  ScanTotals totals;
  const ScanState last = scan_lines(list, {}, totals, table);
  finish_scan(last, list.offset(), totals);
  return totals;
}

}  // namespace toplist
