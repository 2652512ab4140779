#include "entry_runner.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "batch_file.h"
#include "batch_screen.h"
#include "child_handles.h"
#include "command.h"
#include "dos_env.h"
#include "dos_file.h"
#include "dos_find.h"
#include "menu_file.h"
#include "shell_quoting.h"

namespace runpick {

bool interpreter_named(const std::string& comspec) {
  return comspec.find_first_not_of(" \t") != std::string::npos;
}

bool write_batch(const std::string& menu_file, const std::string& title, const MacroValues& values,
                 BatchReader reader) {
  MenuReader menu;
  menu.open(menu_file);
  bool found = false;
  while (!found && !menu.at_end()) found = title_text(menu.next()) == title;
  const bool made = found && !menu.at_end();
  if (made) {
    BatchFile batch;
    batch.create(kBatchFileName);
    BlockRule block;
    // The shell reads the batch file as one script: a quote left open on one line
    // is still open on the next.
    ShellQuoting shell;
    bool at_end = false;
    do {
      const std::string line = menu.next();
      at_end = menu.at_end();
      if (!block.takes(line)) break;
      if (reader == BatchReader::kShell) {
        batch.write_line(expand_command(line, values, shell));
        shell.feed('\n');  // the CR before it goes when the shell gets the file
      } else {
        batch.write_line(expand_command(line, values));
      }
    } while (!at_end);
    batch.close();
  }
  menu.close();
  return made;
}

bool batch_file_present() {
  struct stat st;
  if (::stat(kBatchFileName, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // On a file system that ignores case, the stat finds "runpick.bat" too: the name
  // must stand in the directory as spelt. A directory that cannot be listed leaves
  // the stat's answer, which is exact where case counts.
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return true;
  bool named = false;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, kBatchFileName) == 0) {
      named = true;
      break;
    }
  }
  ::closedir(dir);
  return named;
}

void run_entry(const std::string& menu_file, const std::string& title, const MacroValues& macros) {
  if (batch_file_present()) dos::delete_file(kBatchFileName);
  if (dos::file_exists(menu_file)) {
    const bool for_shell = !interpreter_named(dos::get_env("COMSPEC"));
    write_batch(menu_file, title, macros,
                for_shell ? BatchReader::kShell : BatchReader::kInterpreter);
  }
  if (batch_file_present()) {
    clear_for_batch();
    keep_own_handles_from_child();
    dos::run_command(dos::get_env("COMSPEC"), std::string("/C ") + kBatchFileName);
  }
  if (batch_file_present()) dos::delete_file(kBatchFileName);
}

}  // namespace runpick
