// The "!" macros of menu command lines: the three values taken from the "/F:" option
// and `expand_command`, which turns one body line of a menu entry into one line of
// the batch file.
#pragma once

#include <string>

#include "shell_quoting.h"

namespace runpick {

// Empty when no "/F:" option was given.
struct MacroValues {
  std::string file_argument;   // the file name as given
  std::string file_stem;       // its directory and name, without the extension
  std::string file_extension;  // its extension, dot included
};

// The values for the file name `argument`. The directory, name and extension are
// kept whole: cutting them to DOS's 67, 8 and 4 characters would make a command on a
// long Linux name reach another file (for names that fit 8.3 the cuts change nothing).
MacroValues make_macro_values(const std::string& argument);

// Expands one body line. Leading blanks and tabs are removed; then, scanning the line
// once from the left:
//   "!.!"            gives file_argument, and the three characters become blanks;
//   "!" then " "/"." gives file_stem, and both characters become blanks;
//   " "/"." then "!" not followed by "." gives the blank or dot, then
//                    file_extension, and the "!" becomes a blank.
// Each macro therefore leaves its blanks in the result. A position past the end of
// the line holds no character: it is neither "!", "." nor a blank, so a "!" that
// ends a line after a blank or a dot still gives the extension, while a "!" that ends
// a line after any other character is copied. The result is not cut: a command that
// holds a long file name must keep all of it.
std::string expand_command(const std::string& line, const MacroValues& values);

// The same expansion for a batch file that /bin/sh runs. `shell` has followed the
// batch file's text up to this line and follows the line too; each value is written
// for the spot where it lands (ShellQuoting::quote), so that the command gets the
// value's bytes and the shell runs none of them, quotes or no quotes around the macro.
// A value that cannot be written safely where it lands is left out, and
// `shell.refusal()` says so: such a line must not run.
// Where a value holds nothing that the shell treats specially, the result is the one
// above.
std::string expand_command(const std::string& line, const MacroValues& values, ShellQuoting& shell);

}  // namespace runpick
