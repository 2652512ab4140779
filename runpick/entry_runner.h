// Running a chosen menu entry: its block of body lines is found again in the menu
// file, expanded and written to RUNPICK.BAT in the current directory, the screen is
// cleared white on black, the command interpreter runs the file, and the file is
// deleted. A RUNPICK.BAT left by an earlier run is deleted first.
#pragma once

#include <string>

#include "macros.h"

namespace runpick {

// True when COMSPEC names a command interpreter; otherwise run_command hands the
// batch file to /bin/sh (blanks alone name nothing, as run_command reads them).
bool interpreter_named(const std::string& comspec);

// Writes the block of the first line of `menu_file` equal to `title` to the batch
// file, each body line through expand_command with `values`. Returns false, without
// making a file, when no such line is found or when it is the file's last line.
bool write_batch(const std::string& menu_file, const std::string& title, const MacroValues& values);

// The whole run of one entry. `macros` are the "/F:" values as given; they are quoted
// for /bin/sh when COMSPEC is unset.
void run_entry(const std::string& menu_file, const std::string& title, const MacroValues& macros);

}  // namespace runpick
