#include "menu_help.h"

#include "console.h"
#include "dos_error.h"
#include "terminal_console.h"

namespace runpick {

const std::vector<std::string>& menu_help_lines() {
  static const std::vector<std::string> lines = {
      std::string("Program menu ") + kMenuVersion + "  (c) the bbstools authors",
      "",
      "NC/VC style and *.MNU compatible program menu.",
      "Run DOS commands and programs from NC.MNU or VC.MNU",
      "Without parameters, check actual directory and program",
      "directory for VC.MNU or NC.MNU",
      "Optionally run with path and name of menu file: ",
      "RUNPICK drive:path\\name /F:filename",
      "",
      "Made for the sysop who keeps one menu for every tool of the board.",
      "",
      "Written by the bbstools authors.",
      "Reach them through the bbstools project pages and issue tracker.",
  };
  return lines;
}

void show_menu_help() {
  // Line output meant to stay: plain lines at the terminal's cursor, below the prompt.
  if (!dos::console_active()) {
    dos::configure_terminal({.alternate_screen = false, .line_output = true});
  }
  for (const std::string& line : menu_help_lines()) dos::write_line(line);
  // The console shows its cells at pauses and key waits: a pause of no length brings
  // the text to the terminal before the program ends.
  dos::delay(0);
  dos::end_program(8);
}

}  // namespace runpick
