// The whole run of runpick: the command line, the menu search, the "Program menu"
// chooser over the menu's title lines, and the chosen entry's run. The exit code is 0
// after a normal run (an entry run, Esc, or a menu without entries), 8 after the help
// text.
#pragma once

namespace runpick {

int runpick_main();

}  // namespace runpick
