// runpick: shows the entries of a menu file and runs the chosen entry's commands.
#include "child_handles.h"
#include "dos_env.h"
#include "dos_error.h"
#include "linux_options.h"
#include "menu_help.h"
#include "runpick_main.h"

int main(int argc, char** argv) {
  runpick::settle_standard_handles();
  const dos::LinuxOptions options{"runpick", "runpick [MENU-FILE] [/F:FILE] [/?]",
                                  [] { return runpick::menu_help_lines(); }};
  if (int status = dos::handle_linux_options({argv + 1, argv + argc}, options); status >= 0)
    return status;
  dos::init_params(argc, argv);
  return dos::run_main(runpick::runpick_main);
}
