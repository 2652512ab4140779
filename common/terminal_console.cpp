// The terminal console's public face: its options, whether a terminal is there, and
// the backend made for the console (terminal_backend.h for how it works, in three
// files: set-up and restoration, output, input).
#include "terminal_console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "line_console.h"
#include "terminal_backend.h"

namespace dos {

namespace {

TerminalOptions g_options;

}  // namespace

const TerminalOptions& terminal::options() {
  return g_options;
}

void configure_terminal(const TerminalOptions& options) {
  g_options = options;
}

bool terminal_reachable() {
  if (g_options.device != nullptr) return true;
  if (!g_options.tty_only && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return true;
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::unique_ptr<ConsoleBackend> make_terminal_backend() {
  if (g_options.line_output) {
    // Standard output when it may carry the text; the terminal itself when standard
    // output is kept for something else, and standard error where there is none.
    if (!g_options.tty_only) return make_line_backend(stdout, false, STDIN_FILENO);
    if (std::FILE* tty = std::fopen("/dev/tty", "w")) return make_line_backend(tty, true, -1);
    return make_line_backend(stderr, false, -1);
  }
  return std::make_unique<terminal::TerminalBackend>();
}

}  // namespace dos
