// Texts from files (configuration fields, names typed by a user) made safe to put on
// a terminal in a message.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// `text` as a message may put it on a terminal: every control byte (0-31, 127, and the
// C1 controls 128-159, raw or UTF-8 encoded) becomes "?", so that a configuration
// text cannot move the cursor, recolour or retitle the user's terminal. Other bytes,
// whole UTF-8 sequences among them, stay.
std::string shown_text(std::string_view text);

}  // namespace dos
