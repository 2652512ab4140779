// The help text that areahop shows when it is started without parameters.
#pragma once

#include <string>
#include <vector>

namespace areahop {

// The version the help text's title line shows, and --version with it.
inline constexpr const char* kAreahopVersion = "1.1";

// The lines of the help text, in order.
const std::vector<std::string>& area_help_lines();

// Writes the help text at the cursor in the colours the screen has and ends the program
// with exit code 8.
[[noreturn]] void show_area_help();

}  // namespace areahop
