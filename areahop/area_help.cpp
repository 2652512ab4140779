/*
 * Keeps the help text as one fixed list of lines and prints it as the program's last act. Showing
 * the help ends the program, so nothing after the call runs.
 */
#include "area_help.h"

#include "console.h"
#include "dos_error.h"

namespace areahop {

const std::vector<std::string>& area_help_lines() {
  // Built at the first call and kept for the rest of the run, so the returned reference stays
  // valid. The title is joined at run time from kAreahopVersion: with "1.1" it begins "Areahopper
  // 1.1".
  static const std::vector<std::string> lines = {
      std::string("Areahopper ") + kAreahopVersion + "  (c) the bbstools authors",
      "",
      "AREAHOP drive:path\\FILECFG.PRO drive:\\path\\mapfile.ext",
      "",
      "This program change directory via configuration of file areas.",
      "Parameter is path and name of this configuration file.",
      "mapfile.ext is definiction file for remapping of directories.",
      "Program do not write undefined (zero) paths/areas in configuration file.",
      "",
      "Keys: up, down   - move cursor",
      "      PgUp, PgDn - move cursor by page length",
      "      Home, End  - move cursor to begin or end",
      "      Esc        - exit without change directory",
      "      Enter      - change directory and exit",
      "",
      "FreeWARE utility recommended by Varnik for ProBoard users.",
      "",
      "Written by the bbstools authors; file structures follow the ProBoard documents.",
      "Reach the authors through the bbstools project pages and issue tracker.",
      "Supported in the bbstools forums and in the BBS utilities conferences.",
  };
  return lines;
}

void show_area_help() {
  for (const std::string& line : area_help_lines()) dos::write_line(line);
  // The terminal shows the screen only at key waits, delays and suspends; the help
  // must be on it before the program ends.
  dos::console().suspend();
  // Must stay last and must not return, as the function is declared [[noreturn]]. Under test the
  // exit arrives as a dos::ProgramExit carrying the 8.
  dos::end_program(8);
}

}  // namespace areahop
