// editor: a full-screen editor for one text file.
#include <string>
#include <vector>

#include "dos_env.h"
#include "dos_error.h"
#include "editor.h"
#include "linux_options.h"

// Offers the arguments to the option handler first; only a negative status from it lets the editor
// start, and the result of dos::run_main then becomes the exit status.
int main(int argc, char** argv) {
  const dos::LinuxOptions options{
      "editor", "editor FILE", [] {
        return std::vector<std::string>{
            "Usage: editor FILE",
            "",
            "A full-screen editor for one code-page-437 text file:",
            "lines of up to 79 characters, CR LF between lines, Ctrl-Z at the end.",
            "",
            "Esc or Alt-X  save the file and end (leaving always saves)",
            "F2            save and go on",
            "Ins           insert or overwrite",
            "F6            compose mode: letters type box characters",
            "Ctrl-Y        delete the line",
            "Ctrl-K R      insert a file after the current line",
            "Ctrl-C        end at once without saving (status 255)",
        };
      }};
  // argv + 1 leaves out the program name, while init_params below gets the whole array. A status
  // of 0 also ends the program here, hence >= 0 and not a plain truth test.
  if (int status = dos::handle_linux_options({argv + 1, argv + argc}, options); status >= 0)
    return status;
  dos::init_params(argc, argv);
  return dos::run_main(editor::editor_main);
}
