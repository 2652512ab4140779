// The entry of toplist: reads the first parameter and runs the help screen, one
// build_area in the current directory, or multiple mode over a directory list
// ("@LIST", or "@" alone for standard input).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace toplist {

// The version the help screen's notice line shows, and --version with it.
inline constexpr const char* kToplistVersion = "1.0";

// Exit code 8 after the help screen, 0 after a run, 5 when an area was skipped (the
// others are done all the same).
int toplist_main();

// The beginning prefix from the parameter: with two blanks added, a "T" or "t" in the
// second place gives a blank, the third character and a blank; anything else none.
std::string line_prefix_for(std::string_view parameter);

// "-", "/" or "?" followed by "?", "H" or "h".
bool is_help_request(std::string_view parameter);

// The lines of the help screen.
const std::vector<std::string>& help_lines();

// At least three characters, not starting with ";" or a blank, ":" second and "\"
// third, as in "D:\BBS\FILES"; or a host directory, beginning with "/". A line holding a NUL is
// none: no path holds one, and cut there it would name another directory.
bool is_directory_line(std::string_view line);

}  // namespace toplist
