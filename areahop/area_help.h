// The help text that areahop shows when it is started without parameters.
#pragma once

#include <string>
#include <vector>

namespace areahop {

// The lines of the help text, in order.
const std::vector<std::string>& area_help_lines();

// Writes the help text at the cursor in the colours the screen has and ends the program
// with exit code 8.
[[noreturn]] void show_area_help();

}  // namespace areahop
