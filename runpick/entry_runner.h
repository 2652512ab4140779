// Running a chosen menu entry: its block of body lines is found again in the menu
// file, expanded and written to RUNPICK.BAT in the current directory, the screen is
// cleared white on black, the command interpreter runs the file, and the file is
// deleted. A RUNPICK.BAT left by an earlier run is deleted first. Only a file named
// exactly RUNPICK.BAT is taken for the batch file: a "runpick.bat" of the user's own,
// which the file probe would find as well, is never run or deleted.
#pragma once

#include <string>

#include "batch_file.h"
#include "macros.h"

namespace runpick {

// True when COMSPEC names a command interpreter; otherwise run_command hands the
// batch file to /bin/sh (blanks alone name nothing, as run_command reads them).
bool interpreter_named(const std::string& comspec);

// Who reads the batch file: the interpreter that COMSPEC names gets the macros'
// values as they are; /bin/sh gets each written for the spot where it lands.
enum class BatchReader { kInterpreter, kShell };

// Writes the block of the first line of `menu_file` whose first 255 characters equal
// `title` to the batch file, each body line, whole, through expand_command with
// `values`. Returns false, without making a file, when no such line is found or when
// it is the file's last line. With `keep`, the file is written through it and stays
// open there (BatchFile::finish). For the shell, a value that cannot be written safely
// where it stands refuses the entry: the file is removed, the terminal restored,
// "runpick: line N: cannot quote !.! safely here: REASON" written to standard error
// (N the menu file's line), and the program ends with status 5; nothing runs.
bool write_batch(const std::string& menu_file, const std::string& title, const MacroValues& values,
                 BatchReader reader, BatchFile* keep = nullptr);

// True when the current directory holds a file (or a link to one) named exactly
// RUNPICK.BAT, in that case.
bool batch_file_present();

// The whole run of one entry with the "/F:" values `macros`. The commands that run are
// the ones written: /bin/sh reads them from the file's own handle; a COMSPEC program,
// which opens the name, is refused in a directory that other users may write into
// (message naming it, status 5, nothing written or run) and is not started when the
// name no longer holds the file written (status 5 as well).
void run_entry(const std::string& menu_file, const std::string& title, const MacroValues& macros);

}  // namespace runpick
