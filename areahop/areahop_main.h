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

// Writes `line` and a line end to the host file `path`, creating or emptying it. A
// failure ends the program with the run-time error report.
void write_cd_file(const std::string& path, const std::string& line);

}  // namespace areahop
