// editor: a full-screen editor for one text file.
#include "dos_env.h"
#include "dos_error.h"
#include "editor.h"

int main(int argc, char** argv) {
  dos::init_params(argc, argv);
  return dos::run_main(editor::editor_main);
}
