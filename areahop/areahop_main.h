// The whole run of areahop: the command line, the two input files, the chooser and the
// hand-over of the chosen directory to the caller's shell.
//
// The chosen directory, remapped and translated to an absolute host directory, goes to
// the file named by AREAHOP_CD_FILE (with a line end) or, without that variable, to
// standard output once the terminal is restored (the chooser then draws on /dev/tty).
// After Esc nothing is written. A directory that cannot be reached is reported on
// standard error and not handed over; the exit code stays 0.
#pragma once

#include <string>

namespace areahop {

int areahop_main();

// Replaces the host file `path` anew with `line` and a line end: a fresh file beside the
// name, flushed and renamed over it, so a symbolic or hard link at the name is replaced
// and its target never written or created. A new file gets mode 0600 (within the
// umask); a file that stood there keeps its mode. A character device is written to; a
// directory, FIFO or socket is refused at once, and so is a read-only file, also for
// root (5). A failure ends the program with the run-time error report.
void write_cd_file(const std::string& path, const std::string& line);

}  // namespace areahop
