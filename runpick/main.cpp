// runpick: shows the entries of a menu file and runs the chosen entry's commands.
#include <string>
#include <vector>

#include "child_handles.h"
#include "dos_env.h"
#include "dos_error.h"
#include "linux_options.h"
#include "menu_help.h"
#include "runpick_main.h"

// Nothing of the menu itself is here: runpick_main holds the whole run, and this function only
// prepares for it.
int main(int argc, char** argv) {
  // Comes before the other calls, so start_program and the menu both work with the handles as this
  // leaves them.
  runpick::settle_standard_handles();
  const dos::LinuxOptions options{
      "runpick", runpick::kMenuVersion, "runpick [MENU-FILE] [/F:FILE] [/?]", [] {
        // The statuses told here are set elsewhere and must change together with this text: 8 is
        // what show_menu_help passes to end_program, 0 is what runpick_main returns.
        return std::vector<std::string>{
            "Usage: runpick [MENU-FILE] [/F:FILE]",
            "       runpick [MENU-FILE] -- MENU-FILE   (a MENU-FILE that begins with \"-\" or "
            "\"/\")",
            "       runpick -h | -? | /? | ?",
            "       runpick --help | --version",
            "",
            "Shows the entries of an NC/VC-style menu file in a framed list and runs the",
            "chosen entry's commands. Without MENU-FILE (or with one that does not exist)",
            "it uses VC.MNU, else NC.MNU, in the current directory, then in its own.",
            "Options begin with \"-\", \"/\" or \"\\\", in any order:",
            "",
            "  /F:FILE     the file for the \"!\" macros of the commands",
            "  -h, -?, /?  the help text (status 8); so does a parameter beginning with \"?\"",
            "  --          ends the options: every parameter after it is MENU-FILE",
            "  --help      this text",
            "  --version   the version",
            "",
            "Keys: Up, Down, PgUp, PgDn, Home, End move, Enter runs, Esc quits.",
            "",
            "Exit status: 0 after a run or Esc, 8 after the help text (also when no menu",
            "file is found), 255 after Ctrl-C, N after \"Runtime error N at PLACE.\".",
        };
      }};
  // A status of 0 or more ends the program with that exit code; a negative one means go on to the
  // menu. A plain test for non-zero would turn both round.
  if (int status = dos::start_program(argc, argv, options); status >= 0) return status;
  return dos::run_main(runpick::runpick_main);
}
