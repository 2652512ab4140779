// The line classes of a file list: the markers that open and close a top-ten block,
// entry lines, and the download counter "[NN]" in columns 14 to 17 of an entry line.
// All tests compare bytes exactly: no case folding, no trimming.
#pragma once

#include <string_view>

namespace toplist {

// " ╔═[ToP]═" and " ══[ToP]═" in code page 437.
inline constexpr std::string_view kOpeningMarker = " \xC9\xCD[ToP]\xCD";
inline constexpr std::string_view kClosingMarker = " \xCD\xCD[ToP]\xCD";

// True when the line's first nine characters are the opening marker.
bool is_opening_line(std::string_view line);
// True when the line's first nine characters are the closing marker.
bool is_closing_line(std::string_view line);

// An entry line (outside a block) is one whose first character is neither a blank nor
// "+". An empty line is no entry: it counts as nothing, like a continuation.
bool is_entry_line(std::string_view line);

// The counter of an entry line, 0 to 99, or -1 when it carries none: the line must be
// longer than 17 characters and hold "[", two digits and "]" in columns 14 to 17.
int download_counter(std::string_view line);

}  // namespace toplist
