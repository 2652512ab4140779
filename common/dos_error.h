// DOS-style error recording and the fatal run-time error report.
//
// Every file operation of the DOS layer reports failure through here. Inside a
// `TestedIo` scope a failure is recorded (the first one wins) and later file
// operations do nothing until `io_result()` reads and clears it, so a caller may
// make several operations and test once. Outside such a scope a failure is fatal:
// "Runtime error N at PLACE." goes to standard error after the terminal has been
// restored, and the program ends with exit status N.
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
// ends the program with that code.
[[noreturn]] void fatal_error(int code, const std::string& place);

// The report's text, without the line end: "Runtime error 2 at open FILECFG.PRO."
std::string fatal_report(int code, const std::string& place);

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
// calls fatal_error.
void report_io_error(int code, const std::string& place);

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
