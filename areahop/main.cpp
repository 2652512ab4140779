// areahop: changes the caller's shell to the directory of a chosen BBS file area.
#include "area_help.h"
#include "areahop_main.h"
#include "dos_env.h"
#include "dos_error.h"
#include "linux_options.h"

int main(int argc, char** argv) {
  const dos::LinuxOptions options{"areahop", "areahop CONFIGURATION [MAP-FILE]",
                                  [] { return areahop::area_help_lines(); }};
  if (int status = dos::handle_linux_options({argv + 1, argv + argc}, options); status >= 0)
    return status;
  dos::init_params(argc, argv);
  return dos::run_main(areahop::areahop_main);
}
