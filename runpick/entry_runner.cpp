#include "entry_runner.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "batch_file.h"
#include "batch_screen.h"
#include "child_handles.h"
#include "command.h"
#include "console.h"
#include "dos_env.h"
#include "dos_error.h"
#include "dos_file.h"
#include "dos_find.h"
#include "file_ops.h"
#include "menu_file.h"
#include "shared_directory.h"
#include "shell_quoting.h"
#include "shown_text.h"

namespace runpick {

bool interpreter_named(const std::string& comspec) {
  return comspec.find_first_not_of(" \t") != std::string::npos;
}

namespace {

// Ends the run before anything runs: the terminal is restored so that the reason can
// be read, and the program ends with status 5 (access denied).
[[noreturn]] void refuse(const std::string& reason) {
  dos::shutdown_console();
  dos::write_all(STDERR_FILENO, "runpick: " + dos::shown_text(reason) + "\n");
  dos::end_program(dos::kAccessDenied);
}

std::string current_directory() {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// A COMSPEC program opens RUNPICK.BAT by its name: where other users may change what
// the name stands for between its writing and the program's open, nothing is run.
void refuse_shared_directory() {
  struct stat st;
  if (::stat(".", &st) != 0) return;
  const std::string reason = shared_directory_reason(st, ::geteuid());
  if (reason.empty()) return;
  refuse("the directory " + current_directory() + " is open to other users (" + reason +
         "), so the program that COMSPEC names could be given another " + kBatchFileName +
         " than the one written: nothing run");
}

}  // namespace

bool write_batch(const std::string& menu_file, const std::string& title, const MacroValues& values,
                 BatchReader reader, BatchFile* keep) {
  MenuReader menu;
  menu.open(menu_file);
  bool found = false;
  long line_number = 0;
  while (!found && !menu.at_end()) {
    found = title_text(menu.next()) == title;
    ++line_number;
  }
  const bool made = found && !menu.at_end();
  if (made) {
    BatchFile own;
    BatchFile& batch = keep != nullptr ? *keep : own;
    batch.create(kBatchFileName);
    BlockRule block;
    // The shell reads the batch file as one script: a quote left open on one line
    // is still open on the next.
    ShellQuoting shell;
    bool at_end = false;
    do {
      const std::string line = menu.next();
      ++line_number;
      at_end = menu.at_end();
      if (!block.takes(line)) break;
      if (reader == BatchReader::kShell) {
        const std::string text = expand_command(line, values, shell);
        shell.feed('\n');  // the CR before it goes when the shell gets the file
        if (!shell.refusal().empty()) {
          batch.discard();
          menu.close();
          refuse("line " + std::to_string(line_number) + ": " + shell.refusal());
        }
        batch.write_line(text);
      } else {
        batch.write_line(expand_command(line, values));
      }
    } while (!at_end);
    if (keep != nullptr) {
      batch.finish();
    } else {
      batch.close();
    }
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
  const bool interpreter = interpreter_named(dos::comspec());
  if (interpreter) refuse_shared_directory();
  if (batch_file_present()) dos::delete_file(kBatchFileName);
  BatchFile batch;
  bool made = false;
  if (dos::file_exists(menu_file)) {
    made = write_batch(menu_file, title, macros,
                       interpreter ? BatchReader::kInterpreter : BatchReader::kShell, &batch);
  }
  dos::BatchRun run = dos::BatchRun::kRan;
  if (made) {
    clear_for_batch();
    keep_own_handles_from_child();
    run = dos::run_batch(dos::comspec(), kBatchFileName, batch.fd());
  }
  if (batch_file_present()) dos::delete_file(kBatchFileName);
  if (run == dos::BatchRun::kChanged) {
    refuse(std::string(kBatchFileName) +
           " was replaced or moved after it was written: the program that COMSPEC names was "
           "not started");
  }
  if (run == dos::BatchRun::kUnreadable)
    dos::fatal_error(dos::kReadError, std::string("read ") + kBatchFileName);
}

}  // namespace runpick
