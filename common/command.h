// Running a command the way a DOS program hands one to its command interpreter.
#pragma once

#include <string>

namespace dos {

// When `program` (the value of COMSPEC) names a program, runs it with `tail` split at
// blanks as its arguments ("/C CD\" arrives as "/C" and "CD\") and waits for it. When
// `program` is empty, the one command after "/C " goes to /bin/sh -c (a batch file is
// run with run_batch, from the handle it was written through). A program that
// cannot be started runs nothing and reports nothing. The terminal is put into its
// normal mode while the child runs (console hook).
void run_command(const std::string& program, const std::string& tail);

// The batch file `name` in the current directory, which the caller made and holds
// open as `fd`, run as a command interpreter runs "/C name". Without a program, /bin/sh
// gets the
// commands read from `fd` itself (a copy reopened for reading), never from the name,
// so another user who renames or replaces the file in a shared directory cannot change
// what runs. A program opens the name itself: it is started only when the name still
// holds the file of `fd` (the same device and inode, an ordinary file, no link) just
// before; otherwise nothing runs and kChanged comes back. kUnreadable: `fd` could
// not be read again (nothing ran).
enum class BatchRun { kRan, kChanged, kUnreadable };
BatchRun run_batch(const std::string& program, const std::string& name, int fd);

// The value of COMSPEC, whole: a program at a deep path is run as named, never cut to
// the 255 characters of a DOS environment value. Empty when it is not set.
std::string comspec();

// The exit status of the last child run_command ran (128 + N when signal N ended it),
// -1 when nothing could be run. The programs do not look at it; tests do.
int last_command_exit();

// Quotes `value` for /bin/sh when, and only when, it holds a character that the shell
// treats specially; a plain value comes back unchanged.
std::string sh_quote_if_needed(const std::string& value);

// Hooks that the console sets: called before a child runs and after it has ended.
void set_child_hooks(void (*before)(), void (*after)());

}  // namespace dos
