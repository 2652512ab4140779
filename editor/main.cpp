// editor: a full-screen editor for one text file.
#include <unistd.h>

#include <string>
#include <vector>

#include "dos_env.h"
#include "dos_error.h"
#include "editor.h"
#include "file_ops.h"
#include "linux_options.h"

namespace {

// Serves two callers: dos::start_program gets it as a function through the options, and main calls
// it directly. The lines carry no line ends, so whoever prints them must add these.
std::vector<std::string> help_lines() {
  return {
      "Usage: editor FILE",
      "       editor -- FILE     (a FILE that begins with \"-\" or \"/\")",
      "       editor -h | -? | /? | --help | --version",
      "",
      "A full-screen editor for one code-page-437 text file:",
      "lines of up to 79 characters, CR LF between lines, Ctrl-Z at the end.",
      "Leaving always saves the file; a missing FILE is created.",
      "",
      "Esc or Alt-X  save the file and end",
      "F2            save and go on",
      "Ins           insert or overwrite",
      "F6            compose mode: letters type box characters",
      "Ctrl-Y        delete the line",
      "Ctrl-K R      insert a file after the current line",
      "Ctrl-C        end at once without saving (status 255)",
      "",
      "Without FILE, or with more than one, the box \"Missing file name\" is shown",
      "until a key is pressed (status 0).",
      "",
      "  -h, -?, /?  this text (status 0); nothing is edited",
      "  --          ends the options: the parameter after it is FILE",
      "  --help      this text",
      "  --version   the version",
      "",
      "Exit status: 0 after the save at the end, 255 after Ctrl-C, N after",
      "\"Runtime error N at PLACE.\" (a file that could not be read or saved).",
  };
}

}  // namespace

int main(int argc, char** argv) {
  const dos::LinuxOptions options{"editor", "", "editor FILE", help_lines};
  // A status of 0 or more ends the program here with that status; only a negative one lets the
  // start go on to the editor.
  if (int status = dos::start_program(argc, argv, options); status >= 0) return status;
  // The DOS program had no help screen: a help form is answered with the usage, and
  // no file of that name is made.
  if (dos::param_count() == 1 && dos::is_help_form(1)) {
    // Reached only when the help form is the sole parameter; with a second one beside it, control
    // goes on to editor_main. The text is joined first so that one write_all call covers it, and a
    // failed write gives status 1 instead of 0.
    std::string text;
    for (const std::string& line : help_lines()) text += line + "\n";
    return dos::write_all(STDOUT_FILENO, text) ? 0 : 1;
  }
  // editor_main is handed over uncalled, so it runs inside dos::run_main, whose result becomes the
  // exit status.
  return dos::run_main(editor::editor_main);
}
