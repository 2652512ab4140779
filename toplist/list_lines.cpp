/*
 * Tells the kinds of list line apart by their first bytes and reads the counter at fixed columns.
 */
#include "list_lines.h"

namespace toplist {

bool is_opening_line(std::string_view line) {
  return line.starts_with(kOpeningMarker);
}

bool is_closing_line(std::string_view line) {
  return line.starts_with(kClosingMarker);
}

bool is_entry_line(std::string_view line) {
  return !line.empty() && line[0] != ' ' && line[0] != '+';
}

int download_counter(std::string_view line) {
  // Columns 14 to 17 are the indices 13 to 16.
  if (line.size() <= 17) return -1;
  // In "TOOL.ZIP     [07] A tool" these are '0' and '7', giving 0 * 10 + 7 = 7.
  const char tens = line[14];
  const char ones = line[15];
  if (line[13] != '[' || line[16] != ']') return -1;
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return -1;
  return (tens - '0') * 10 + (ones - '0');
}

}  // namespace toplist
