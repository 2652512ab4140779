#include "batch_screen.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "command.h"
#include "console.h"
#include "headless_console.h"

namespace runpick {
namespace {

bool on_terminal() {
  return dynamic_cast<dos::HeadlessBackend*>(&dos::console().backend()) == nullptr &&
         ::isatty(STDOUT_FILENO) == 1;
}

void write_terminal(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a terminal that takes nothing leaves the screen as it is
    done += static_cast<std::size_t>(n);
  }
}

void before_child() {
  if (!dos::console_active()) return;
  dos::console().suspend();
  // White (bright) on black, cursor home, the whole screen erased in those colours.
  if (on_terminal()) write_terminal("\033[0;97;40m\033[H\033[2J");
}

// The console is not taken back: runpick ends after the batch, and the screen keeps
// what the commands wrote. A resumed console would draw its (cleared) screen once
// more at the exit, over the commands' output where the terminal has no alternate
// screen.
void after_child() {
  if (!dos::console_active()) return;
  if (on_terminal()) write_terminal("\033[0m");
}

}  // namespace

void clear_for_batch() {
  dos::text_colour(15);
  dos::text_background(0);
  dos::clear_screen();
  // The console's own hooks only suspend and resume; these suspend, and clear the
  // normal screen, for the one child of the run.
  dos::set_child_hooks(before_child, after_child);
}

}  // namespace runpick
