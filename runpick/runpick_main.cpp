#include "runpick_main.h"

#include <cstdio>

#include "chooser.h"
#include "dos_find.h"
#include "entry_runner.h"
#include "menu_file.h"
#include "menu_help.h"
#include "menu_search.h"
#include "menu_style.h"
#include "parameters.h"
#include "shown_text.h"

namespace runpick {

int runpick_main() {
  const std::string own_directory = program_directory();
  const Parameters params =
      parse_parameters(program_parameters(), dos::file_exists, program_first_operand());
  if (params.help) show_menu_help();
  if (!params.menu_file.empty() && !dos::file_exists(params.menu_file)) {
    // A misspelt name falls back to the menus of the current and the program's
    // directory (or the help text): the user is told what was not found.
    const std::string line =
        "runpick: menu file " + dos::shown_text(params.menu_file) + " not found\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  const std::string menu_file = find_menu_file(params.menu_file, own_directory, dos::file_exists);
  if (menu_file.empty()) show_menu_help();

  const std::vector<std::string> entries = read_entries(menu_file);
  // Without entries nothing is drawn: the terminal is not even set up.
  if (entries.empty()) return 0;
  const auto chosen =
      dos::choose_item(menu_style(), static_cast<int>(entries.size()),
                       [&entries](int k) { return entries[static_cast<std::size_t>(k - 1)]; });
  if (chosen) run_entry(menu_file, entries[static_cast<std::size_t>(*chosen - 1)], params.macros);
  return 0;
}

}  // namespace runpick
