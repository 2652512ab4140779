#include "dos_error.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <new>

#include "file_ops.h"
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
};
constinit ErrorState errors;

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
  // The place often holds a name from outside (a menu file, a directory): its control
  // bytes must not reach the terminal.
  return "Runtime error " + std::to_string(code) + " at " + shown_text(place) + ".";
}

void fatal_error(int code, const std::string& place) {
  // The terminal comes back first so the report lands on a readable screen; what the
  // program already wrote to standard output goes out before the report.
  run_cleanup();
  errors.fatal_cleanup_ran = true;
  flush_standard_output();
  std::cerr.flush();
  std::fflush(stderr);
  write_all(STDERR_FILENO, fatal_report(code, place) + "\n");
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

void report_io_error(int code, const std::string& place) {
  if (code == 0) return;
  if (errors.tested_depth > 0) {
    if (errors.recorded == 0) errors.recorded = code;
    return;
  }
  fatal_error(code, place);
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
