// areahop: changes the caller's shell to the directory of a chosen BBS file area.
#include <string>
#include <vector>

#include "area_help.h"
#include "areahop_main.h"
#include "dos_env.h"
#include "dos_error.h"
#include "linux_options.h"

// Runs in two steps: start_program gets the command line and the option texts first, and run_main
// calls the program proper only if that step did not settle the exit status.
int main(int argc, char** argv) {
  const dos::LinuxOptions options{
      "areahop", areahop::kAreahopVersion, "areahop CONFIGURATION [MAP-FILE]", [] {
        // The lambda captures nothing and builds a new list on each call, one string per line of
        // text, with "" as a blank line. Keys and exit statuses are spelled out here by hand, so a
        // change to either must be repeated in this text.
        return std::vector<std::string>{
            "Usage: areahop CONFIGURATION [MAP-FILE]",
            "       areahop -- CONFIGURATION [MAP-FILE]   (a name that begins with \"-\" or \"/\")",
            "       areahop [-h | -? | /?]",
            "       areahop --help | --version",
            "",
            "Lists the file areas of a ProBoard configuration (FILECFG.PRO) and hands",
            "the chosen area's directory, rewritten by the MAP-FILE's FROM=TO lines, to",
            "the caller: to the file named by AREAHOP_CD_FILE, else on standard output.",
            "The shell functions shipped with it change the shell's directory there.",
            "",
            "  -h, -?, /?  the help text (status 8); so does areahop without parameters",
            "  --          ends the options: the parameter after it is CONFIGURATION",
            "  --help      this text",
            "  --version   the version",
            "",
            "Keys: Up, Down, PgUp, PgDn, Home, End move, Space shows the directory,",
            "Enter changes to it, Esc ends without a change.",
            "",
            "Exit status: 0 after a change or Esc, 8 after the help text, 255 after",
            "Ctrl-C, N after \"Runtime error N at PLACE.\".",
        };
      }};
  // Zero counts as finished too: a status of 0 or 8 is returned at once, while a negative one such
  // as -1 falls through to run_main.
  if (int status = dos::start_program(argc, argv, options); status >= 0) return status;
  return dos::run_main(areahop::areahop_main);
}
