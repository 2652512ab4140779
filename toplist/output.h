// The program's texts on standard output, written as they come (line ends CR LF, as
// DOS writes them), so a listing shows each directory while it is worked on, and its
// notes on standard error. On a terminal, a text shows no control byte but its line
// ends: whatever comes from outside (a directory line) has its control bytes shown as
// "?" (dos::shown_text), so it cannot move the cursor or recolour the terminal; a file
// or a pipe gets every byte as it is. Tests can take the standard output texts into a
// string instead.
#pragma once

#include <string>
#include <string_view>

namespace toplist {

void out_text(std::string_view text);
void out_line(std::string_view text);  // text, CR, LF

// A note on standard error: text and a line feed.
void err_line(std::string_view text);

// For tests: while set, the texts go into `*capture` instead of standard output
// (nullptr ends it).
void set_output_capture(std::string* capture);

}  // namespace toplist
