// The line classes of a file list: the markers that open and close a top-ten block,
// entry lines, and the download counter "[NN]" in columns 14 to 17 of an entry line.
// All tests compare bytes exactly: no case folding, no trimming.
#pragma once

#include <cstring>
#include <string_view>

namespace toplist {

// " ╔═[ToP]═" and " ══[ToP]═" in code page 437.
inline constexpr std::string_view kOpeningMarker = " \xC9\xCD[ToP]\xCD";
inline constexpr std::string_view kClosingMarker = " \xCD\xCD[ToP]\xCD";

// Each test is asked of every line of a list, millions of times in a long one, so
// they are all inline.

// True when the line's first nine characters are the opening marker.
inline bool is_opening_line(std::string_view line) {
  return line.starts_with(kOpeningMarker);
}
// True when the line's first nine characters are the closing marker.
inline bool is_closing_line(std::string_view line) {
  return line.starts_with(kClosingMarker);
}

// An entry line (outside a block) is one whose first character is neither a blank nor
// "+". An empty line is no entry: it counts as nothing, like a continuation.
inline bool is_entry_line(std::string_view line) {
  return !line.empty() && line[0] != ' ' && line[0] != '+';
}

// The counter of an entry line, 0 to 99, or -1 when it carries none: the line must be
// longer than 17 characters and hold "[", two digits and "]" in columns 14 to 17.
inline int download_counter(std::string_view line) {
  // Columns 14 to 17 are the indices 13 to 16.
  if (line.size() <= 17) return -1;
  const char tens = line[14];
  const char ones = line[15];
  if (line[13] != '[' || line[16] != ']') return -1;
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return -1;
  return (tens - '0') * 10 + (ones - '0');
}

// All that the first pass asks of a line, told at once and with as good as no
// branches: in a long list the kinds of line follow each other at random, and a branch
// for each question would go the wrong way every few lines. Nearly every line is
// longer than the 17 characters the questions look at; a shorter one is asked each
// question on its own (it has no counter).
struct LineKind {
  bool opening = false;  // is_opening_line()
  bool entry = false;    // is_entry_line()
  int counter = -1;      // download_counter()
};

inline LineKind classify_line(std::string_view line) {
  if (line.size() <= 17) return {is_opening_line(line), is_entry_line(line), -1};
  const char* c = line.data();
  const auto digit = [](char d) { return static_cast<unsigned char>(d - '0') <= 9; };
  const bool counted = (c[13] == '[') & (c[16] == ']') & digit(c[14]) & digit(c[15]);
  const int value = (c[14] - '0') * 10 + (c[15] - '0');
  LineKind kind;
  kind.opening = std::memcmp(c, kOpeningMarker.data(), kOpeningMarker.size()) == 0;
  kind.entry = (c[0] != ' ') & (c[0] != '+');
  kind.counter = counted ? value : -1;
  return kind;
}

}  // namespace toplist
