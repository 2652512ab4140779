// Running a command the way a DOS program hands one to its command interpreter.
#pragma once

#include <string>

namespace dos {

// When `program` (the value of COMSPEC) names a program, runs it with `tail` split at
// blanks as its arguments ("/C CD\" arrives as "/C" and "CD\") and waits for it. When
// `program` is empty, the one command after "/C " goes to /bin/sh -c; a command that
// names a batch file in the current directory (the one the menu program writes) runs
// that file with /bin/sh. A program that cannot be started runs nothing and reports
// nothing. The terminal is put into its normal mode while the child runs (console hook).
void run_command(const std::string& program, const std::string& tail);

// The exit status of the last child run_command ran (128 + N when signal N ended it),
// -1 when nothing could be run. The programs do not look at it; tests do.
int last_command_exit();

// Quotes `value` for /bin/sh when, and only when, it holds a character that the shell
// treats specially; a plain value comes back unchanged.
std::string sh_quote_if_needed(const std::string& value);

// Hooks that the console sets: called before a child runs and after it has ended.
void set_child_hooks(void (*before)(), void (*after)());

}  // namespace dos
