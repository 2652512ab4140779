// The program's texts on standard output, written as they come (line ends CR LF, as
// DOS writes them), so a listing shows each directory while it is worked on. Tests
// can take the texts into a string instead.
#pragma once

#include <string>
#include <string_view>

namespace toplist {

void out_text(std::string_view text);
void out_line(std::string_view text);  // text, CR, LF

// While set, the texts go into `*capture` instead of standard output (nullptr ends it).
void set_output_capture(std::string* capture);

}  // namespace toplist
