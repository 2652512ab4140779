// The screen before the batch file runs: cleared white on black. The console's screen
// is cleared, and because the commands run on the terminal's normal screen (the
// console leaves its alternate screen for a child), that screen is cleared white on
// black too, just before the child starts, so the commands' output stands alone.
#pragma once

namespace runpick {

void clear_for_batch();

}  // namespace runpick
