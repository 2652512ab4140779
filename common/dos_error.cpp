#include "dos_error.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "posix_file.h"
#include "shown_text.h"

namespace dos {
namespace {

// The error handling's state (constant-initialised: nothing runs before main).
struct ErrorState {
  int tested_depth = 0;  // TestedIo scopes open
  int recorded = 0;      // the first error recorded in them, until io_result reads it
  void (*cleanup)() = nullptr;
  // Set when the fatal report has run the hook, so that run_main's end steps do not run
  // it a second time for the same way out.
  bool fatal_cleanup_ran = false;
  // The last failure reported, tested or not, and the errno behind it: a program that
  // tested an error and then finds it fatal reports it with its cause.
  int last_code = 0;
  int last_errno = 0;
};
constinit ErrorState errors;

// Who is reporting, and the user's spelling of a name the program changed.
struct ReportNames {
  std::string program;
  std::string used;
  std::string typed;
};
ReportNames& report_names() {
  static ReportNames names;
  return names;
}

// Whether `err` can be the cause of DOS code `code`: errno may be left over from an
// earlier call that failed harmlessly, and then it would name a wrong reason.
bool errno_explains(int err, int code) {
  if (err == 0) return false;
  if (dos_code_from_errno(err, -1) == code) return true;
  if (err == ENOENT && code == kPathNotFound) return true;  // a missing directory part
  if (err == EIO && (code == kReadError || code == kWriteError)) return true;
  if (err == EPIPE && code == kWriteError) return true;  // a reader that went away
  return false;
}

// The reason for a code that no errno explains.
std::string code_reason(int code) {
  switch (code) {
    case kFileNotFound:
    case kPathNotFound:
      return std::strerror(ENOENT);
    case kTooManyFiles:
      return std::strerror(EMFILE);
    case kAccessDenied:
      return std::strerror(EACCES);
    case kInvalidDrive:
      return "No such drive";
    case kNotSameDevice:
      return std::strerror(EXDEV);
    case kReadError:
      return "Unexpected end of file";
    case kWriteError:
      return "Write error";
    case kFileNotOpen:
      return "File not open";
    case kFileNotForInput:
      return "File not open for input";
    case kFileNotForOutput:
      return "File not open for output";
    case kHeapOverflow:
      return std::strerror(ENOMEM);
    default:
      return "Error " + std::to_string(code);
  }
}

void run_cleanup() {
  if (errors.cleanup != nullptr) errors.cleanup();
}

// The end steps of run_main: the hook, unless the fatal report already ran it.
void finish_run() {
  if (!errors.fatal_cleanup_ran) run_cleanup();
  errors.fatal_cleanup_ran = false;
}

void flush_standard_output() {
  std::cout.flush();
  std::fflush(stdout);
}

}  // namespace

void end_program(int code) {
  throw ProgramExit{code};
}

std::string fatal_report(int code, const std::string& place) {
  // Names come from users and files: none may move the cursor or retitle the terminal.
  return shown_text("Runtime error " + std::to_string(code) + " at " + place + ".");
}

std::string fatal_reason(int code, const std::string& place, int err_no) {
  const ReportNames& names = report_names();
  const std::size_t blank = place.find(' ');
  if (names.program.empty() || blank == std::string::npos) return "";
  std::string name = place.substr(blank + 1);
  if (!names.used.empty() && name == names.used) name = names.typed;
  const std::string reason =
      errno_explains(err_no, code) ? std::strerror(err_no) : code_reason(code);
  return shown_text(names.program + ": " + name + ": " + reason);
}

void set_program_name(const std::string& name) {
  report_names().program = name;
}

void set_typed_name(const std::string& used, const std::string& typed) {
  report_names().used = used;
  report_names().typed = typed;
}

void fatal_error(int code, const std::string& place, int err_no) {
  // Taken first, as the clean-up below makes calls of its own. Without an errno from the
  // caller: the one behind this code's report through report_io_error (tested, then
  // found fatal), else errno as it stands.
  int err = err_no;
  if (err == 0)
    err = code == errors.last_code && errors.last_errno != 0 ? errors.last_errno : errno;
  // The terminal comes back first so the report lands on a readable screen; what the
  // program already wrote to standard output goes out before the report.
  run_cleanup();
  errors.fatal_cleanup_ran = true;
  flush_standard_output();
  std::cerr.flush();
  std::fflush(stderr);
  std::string report = fatal_report(code, place) + "\n";
  const std::string reason = fatal_reason(code, place, err);
  if (!reason.empty()) report += reason + "\n";
  write_all(STDERR_FILENO, report);
  throw ProgramExit{code};
}

int dos_code_from_errno(int err, int fallback) {
  switch (err) {
    case 0:
      return fallback;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
      return kAccessDenied;
    case EXDEV:
      return kNotSameDevice;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return kWriteError;
    case EBADF:
      return kFileNotOpen;
    default:
      return fallback;
  }
}

TestedIo::TestedIo() {
  ++errors.tested_depth;
}
TestedIo::~TestedIo() {
  --errors.tested_depth;
}

int io_result() {
  int code = errors.recorded;
  errors.recorded = 0;
  return code;
}

bool io_error_pending() {
  return errors.recorded != 0;
}

void report_io_error(int code, const std::string& place, int err_no) {
  const int err = err_no != 0 ? err_no : errno;
  if (code == 0) return;
  errors.last_code = code;
  errors.last_errno = errno_explains(err, code) ? err : 0;
  if (errors.tested_depth > 0) {
    if (errors.recorded == 0) errors.recorded = code;
    return;
  }
  fatal_error(code, place, err);
}

void set_fatal_cleanup(void (*cleanup)()) {
  errors.cleanup = cleanup;
}

int run_main(int (*body)()) {
  ignore_file_size_signal();
  errors.fatal_cleanup_ran = false;
  int code = 0;
  try {
    code = body();
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (const std::bad_alloc&) {
    // Any heap request that cannot be met ends the program as the pool's does.
    try {
      fatal_error(kHeapOverflow, "heap");
    } catch (const ProgramExit& e) {
      code = e.code;
    }
  } catch (...) {
    finish_run();
    flush_standard_output();
    throw;
  }
  finish_run();
  flush_standard_output();
  return code;
}

}  // namespace dos
