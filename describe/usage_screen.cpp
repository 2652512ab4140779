#include "usage_screen.h"

#include "appended_help.h"
#include "banner.h"
#include "console.h"
#include "dos_error.h"
#include "terminal_console.h"

namespace describe {

void show_usage() {
  // The usage screen stays on the terminal's normal screen after the program ends, so
  // the help text can still be read at the prompt. (A console that is already active,
  // the tests' headless one, is not affected.)
  if (!dos::console_active() && !dos::terminal_reachable()) {
    // No terminal to play the banner on (cron, a pipe from a service): the help text
    // alone, as plain lines on standard output.
    dos::configure_terminal({.alternate_screen = false, .line_output = true});
    print_appended_help_lines();
    dos::delay(0);
    dos::end_program(kUsageExit);
  }
  if (!dos::console_active()) {
    dos::TerminalOptions options;
    options.alternate_screen = false;
    dos::configure_terminal(options);
  }
  dos::clear_screen();
  play_banner(kBannerTitle, kBannerYear, kReferenceNumber);
  print_appended_help();
  // A pause of no length brings the finished screen to the terminal: the console
  // shows its cells at pauses and key waits, and the help text came after the last.
  dos::delay(0);
  dos::end_program(kUsageExit);
}

}  // namespace describe
