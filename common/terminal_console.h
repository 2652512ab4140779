// The console on a Linux terminal, through ncursesw.
//
// The DOS screen is drawn at the terminal's top-left, on its alternate screen; a
// terminal of 24 rows shows rows 2 to 25, a smaller one asks to be enlarged. Keys are
// decoded to DOS codes (key_decoder.h), glyphs shown by code page 437 (cp437.h).
// Ctrl-C is Ctrl-Break. SIGTERM, SIGHUP and crash signals restore the terminal before
// the program ends (signals.h; see set_hangup_handler in console.h for a program that
// wants to save its work first). The backend itself is in terminal_backend.h.
#pragma once

#include <memory>

#include "console.h"

namespace dos {

struct TerminalOptions {
  // false: draw on the normal screen, so what the program leaves stays visible.
  bool alternate_screen = true;
  // true: read and draw on /dev/tty, leaving standard input and output to the program.
  bool tty_only = false;
  // true: the program only writes lines and ends (a help text): no terminal set-up;
  // the lines go out at the terminal's cursor when the console is shut down, on
  // standard output (on /dev/tty with tty_only). See line_console.h.
  bool line_output = false;
  // A terminal device to use instead of /dev/tty or the standard streams (a pty in
  // the benchmarks); nullptr for none.
  const char* device = nullptr;
};

// Sets the options of the terminal console; called before the first console use.
void configure_terminal(const TerminalOptions& options);

// True when the terminal backend would find a terminal: standard input and output are
// one, or /dev/tty opens (a device set in the options counts as one).
bool terminal_reachable();

// The terminal backend, set up at once (console() calls this on first use).
std::unique_ptr<ConsoleBackend> make_terminal_backend();

}  // namespace dos
