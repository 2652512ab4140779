// describe: writes a one- or two-line description of a drawing or a tracker module
// into a description file; without a file it shows its usage screen.
#include <string>
#include <vector>

#include "dispatch.h"
#include "dos_env.h"
#include "dos_error.h"
#include "linux_options.h"

// Hands the command line to start_program first, and runs describe_main only if that returns a
// negative status. describe_main takes no arguments and reads its parameters through
// dos::param_str, so argc and argv are passed on only here.
int main(int argc, char** argv) {
  const dos::LinuxOptions options{
      "describe", "", "describe FILE [DESCRIPTION-FILE]", [] {
        // These lines repeat by hand what dispatch holds: a change to kDispatchTable or
        // kDefaultDescription must be made here too.
        return std::vector<std::string>{
            "Usage: describe FILE [DESCRIPTION-FILE]",
            "       describe -- FILE [DESCRIPTION-FILE]",
            "       describe [-h | -? | /?]",
            "       describe --help | --version",
            "",
            "Writes a description of a CorelDRAW drawing (.CDR) or a tracker",
            "module (.MOD, .XM, .S3M) into DESCRIPTION-FILE, FILE_ID.DIZ in the",
            "current directory when none is given. The extension picks the",
            "reader; any other extension does nothing (status 0).",
            "",
            "Without FILE, or with a FILE that begins with \"-\", \"/\" or \"?\"",
            "(-h, -?, /?), describe plays its title banner and prints its help",
            "text, in Slovak, from behind its own executable (status 8).",
            "",
            "  --          ends the options: the parameter after it is FILE",
            "  --help      this text",
            "  --version   the version",
            "",
            "Exit status: 0 after a run, 8 after the usage screen, N after",
            "\"Runtime error N at PLACE.\" (a file that could not be read or written).",
        };
      }};
  // Zero is a final status as well, hence the test for >= 0: a plain truth test would end on
  // negative values and carry on after 0.
  if (int status = dos::start_program(argc, argv, options); status >= 0) return status;
  return dos::run_main(describe::describe_main);
}
