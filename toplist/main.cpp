// toplist: the top-ten block of a BBS file list.
#include "dos_env.h"
#include "dos_error.h"
#include "linux_options.h"
#include "toplist_main.h"

int main(int argc, char** argv) {
  const dos::LinuxOptions options{"toplist", "toplist [/?] [/T[c]] [@DIRECTORY-LIST]",
                                  [] { return toplist::help_lines(); }};
  // Zero or more means the options were dealt with and becomes the exit status; a negative status
  // lets the normal run go on.
  if (int status = dos::handle_linux_options({argv + 1, argv + argc}, options); status >= 0)
    return status;
  dos::init_params(argc, argv);
  return dos::run_main(toplist::toplist_main);
}
