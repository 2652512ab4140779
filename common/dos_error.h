// DOS-style error recording and the fatal run-time error report.
//
// Every file operation of the DOS layer reports failure through here. Inside a
// `TestedIo` scope a failure is recorded (the first one wins) and later file
// operations do nothing until `io_result()` reads and clears it, so a caller may
// make several operations and test once. Outside such a scope a failure is fatal:
// "Runtime error N at PLACE." goes to standard error after the terminal has been
// restored, followed, once the program has named itself, by the reason in the Linux
// form "PROGRAM: NAME: reason" (NAME as the user wrote it, the reason the system's
// text for the errno behind the failure), and the program ends with exit status N.
// Control bytes in both lines are shown as "?".
#pragma once

#include <string>

namespace dos {

// Error codes as DOS reports them.
enum : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyFiles = 4,
  kAccessDenied = 5,
  kInvalidDrive = 15,
  kNotSameDevice = 17,  // a rename that would move the file to another file system
  kReadError = 100,
  kWriteError = 101,
  kFileNotOpen = 103,
  kFileNotForInput = 104,   // reading a file opened for writing
  kFileNotForOutput = 105,  // writing a file opened for reading
  kHeapOverflow = 203,
};

// Thrown to end the program with `code`; caught by `run_main`. Destructors run on the
// way out, the program's own end steps do not.
struct ProgramExit {
  int code;
};

[[noreturn]] void end_program(int code);

// Writes the fatal report for `code` at `place` (for example "open FILECFG.PRO") and
// ends the program with that code. `err_no` is the errno behind the failure; 0 takes
// errno as it stands when the call is made, if it agrees with `code`.
[[noreturn]] void fatal_error(int code, const std::string& place, int err_no = 0);

// The report's text, without the line end: "Runtime error 2 at open FILECFG.PRO."
std::string fatal_report(int code, const std::string& place);

// The reason line, without the line end: "toplist: DIRS.LST: No such file or
// directory" for (2, "open DIRS.LST", ENOENT). The name is the place's text after its
// operation word; an errno that does not agree with `code` (0 included) gives a text
// for the code instead. Empty before set_program_name, and for a place that names no
// file ("heap").
std::string fatal_reason(int code, const std::string& place, int err_no);

// The program's name for the reason line; the programs set it at their start.
void set_program_name(const std::string& name);

// A program that opens a file under a name of its own making (describe upper-cases
// the user's) names here what the user wrote: the reason line shows `typed` for a
// failure at `used`.
void set_typed_name(const std::string& used, const std::string& typed);

// Maps an errno value to the DOS code; `fallback` is used for an errno with no mapping
// (and for 0). ENOENT gives 2: callers that know a directory part is missing use 3
// (see not_found_code in dos_path.h).
int dos_code_from_errno(int err, int fallback);

// While at least one TestedIo lives, failures are recorded instead of fatal.
class TestedIo {
 public:
  TestedIo();
  ~TestedIo();
  TestedIo(const TestedIo&) = delete;
  TestedIo& operator=(const TestedIo&) = delete;
};

// Reads and clears the recorded error (0 when none).
int io_result();

// True when an error is recorded and not read yet: file operations then do nothing.
bool io_error_pending();

// Called by the DOS layer for a failure: records it inside a TestedIo scope, otherwise
// calls fatal_error (`err_no` as there).
void report_io_error(int code, const std::string& place, int err_no = 0);

// Hook run before the fatal report is written (the console uses it to restore the
// terminal so the report is readable). One hook; setting replaces it.
void set_fatal_cleanup(void (*cleanup)());

// Runs `body` and turns a ProgramExit into its exit code; the hook above also runs
// for a normal end (and before any other exception leaves), once per run: after a
// fatal report has run it, it is not run again. Standard output is flushed on the way
// out. A std::bad_alloc that leaves `body` is the fatal report 203 at "heap". Every
// program's main goes through it.
int run_main(int (*body)());

}  // namespace dos
