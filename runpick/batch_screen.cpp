#include "batch_screen.h"

#include "command.h"
#include "console.h"

namespace runpick {
namespace {

void before_child() {
  if (!dos::console_active()) return;
  dos::Console& console = dos::console();
  console.suspend();
  console.backend().clear_normal_screen(console.screen().attr);
}

// The console is not taken back: runpick ends after the batch, and the screen keeps
// what the commands wrote. A resumed console would draw its (cleared) screen once
// more at the exit, over the commands' output where the terminal has no alternate
// screen.
void after_child() {
  if (!dos::console_active()) return;
  dos::console().backend().plain_normal_screen();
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
