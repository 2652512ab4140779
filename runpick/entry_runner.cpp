#include "entry_runner.h"

#include "batch_file.h"
#include "batch_screen.h"
#include "command.h"
#include "dos_env.h"
#include "dos_file.h"
#include "dos_find.h"
#include "menu_file.h"

namespace runpick {

bool interpreter_named(const std::string& comspec) {
  return comspec.find_first_not_of(" \t") != std::string::npos;
}

bool write_batch(const std::string& menu_file, const std::string& title,
                 const MacroValues& values) {
  MenuReader menu;
  menu.open(menu_file);
  bool found = false;
  while (!found && !menu.at_end()) found = menu.next() == title;
  const bool made = found && !menu.at_end();
  if (made) {
    BatchFile batch;
    batch.create(kBatchFileName);
    BlockRule block;
    bool at_end = false;
    do {
      const std::string line = menu.next();
      at_end = menu.at_end();
      if (!block.takes(line)) break;
      batch.write_line(expand_command(line, values));
    } while (!at_end);
    batch.close();
  }
  menu.close();
  return made;
}

void run_entry(const std::string& menu_file, const std::string& title, const MacroValues& macros) {
  if (dos::file_exists(kBatchFileName)) dos::delete_file(kBatchFileName);
  if (dos::file_exists(menu_file)) {
    const bool for_shell = !interpreter_named(dos::get_env("COMSPEC"));
    write_batch(menu_file, title, for_shell ? quoted_for_shell(macros) : macros);
  }
  if (dos::file_exists(kBatchFileName)) {
    clear_for_batch();
    dos::run_command(dos::get_env("COMSPEC"), std::string("/C ") + kBatchFileName);
  }
  if (dos::file_exists(kBatchFileName)) dos::delete_file(kBatchFileName);
}

}  // namespace runpick
