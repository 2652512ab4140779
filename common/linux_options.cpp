/*
 * Goes through the parameters in order; the first that begins with "--" decides the status, and
 * those after it are not looked at. A bare "--" is an unknown option as well.
 */
#include "linux_options.h"

#include <unistd.h>

#include "file_ops.h"

#ifndef BBS_VERSION
#define BBS_VERSION "0"
#endif

namespace dos {

std::string_view bbs_version() {
  return BBS_VERSION;
}

int handle_linux_options(const std::vector<std::string>& args, const LinuxOptions& options) {
  for (const std::string& arg : args) {
    if (arg.rfind("--", 0) != 0) continue;
    if (arg == "--help") {
      std::string text;
      for (const std::string& line : options.help()) text += line + "\n";
      // A failed write gives status 1, so a caller can tell that the help did not get out.
      return write_all(STDOUT_FILENO, text) ? 0 : 1;
    }
    if (arg == "--version") {
      std::string line = options.program + " (bbstools) " + std::string(bbs_version()) + "\n";
      return write_all(STDOUT_FILENO, line) ? 0 : 1;
    }
    std::string line = options.program + ": unknown option '" + arg + "'; usage: " + options.usage +
                       " (or --help, --version)\n";
    write_all(STDERR_FILENO, line);
    return 2;
  }
  return -1;
}

}  // namespace dos
