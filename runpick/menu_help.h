// The help text of runpick, written at the cursor in the colours the screen had at
// the start, on the terminal's normal screen so that it stays after the program ends.
#pragma once

#include <string>
#include <vector>

namespace runpick {

// The version the help text's title line shows, and --version with it.
inline constexpr const char* kMenuVersion = "1.1";

const std::vector<std::string>& menu_help_lines();

// Writes the help text and ends the program with exit code 8.
[[noreturn]] void show_menu_help();

}  // namespace runpick
