// The console for output that is only lines: a help text written and the program ends.
//
// Such a program needs no terminal set-up and no screen of its own. The cells are
// kept as on any console; when the console is shut down (or suspended for a child),
// the rows the program wrote go out as plain lines at the terminal's cursor, so the
// text follows the shell's prompt, stays in the scrollback and can be piped.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "console.h"

namespace dos {

// The text of the screen's rows, glyphs as UTF-8, each row without its trailing blanks
// and ended with CR LF: from row 1 to the last row that holds a glyph, or to the
// cursor's row when output stopped in its middle.
std::string screen_as_lines(const ScreenState& screen);

// A backend writing to `out`, which it closes at the end when `close_out` is set. Keys
// are read as bytes from `in` (-1 for none: a key wait then ends the program as
// Ctrl-Break would). Meant for a program that writes its lines and ends: the screen is
// written out whole at every suspend.
std::unique_ptr<ConsoleBackend> make_line_backend(std::FILE* out, bool close_out, int in);

}  // namespace dos
