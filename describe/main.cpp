// describe: writes a one- or two-line description of a drawing or a tracker module
// into a description file; without a file it shows its usage screen.
#include "appended_help.h"
#include "dispatch.h"
#include "dos_env.h"
#include "dos_error.h"
#include "linux_options.h"

int main(int argc, char** argv) {
  dos::init_params(argc, argv);
  // The help text is the block stored behind the program image (read only when asked).
  const dos::LinuxOptions options{"describe", "describe FILE [DESCRIPTION-FILE]",
                                  [] { return describe::appended_help_lines(); }};
  if (int status = dos::handle_linux_options({argv + 1, argv + argc}, options); status >= 0)
    return status;
  return dos::run_main(describe::describe_main);
}
