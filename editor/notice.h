// Row-25 notices that the start of the editing has for the user (a load that kept only
// part of the file, a copy left from an earlier run): posted while the file loads, each
// drawn only once the first screen stands, so that nothing drawing the text area can
// push it off row 25. One notice is drawn at a key wait; a further one waits for the
// next key.
#pragma once

#include <string>

namespace editor {

// Queues `text` (at most 79 characters) for row 25.
void post_notice(const std::string& text);
// At a key wait, after the drawing: writes the first queued notice on row 25 (the rest
// of the row cleared) and leaves the cursor where it was. Nothing when none is queued.
void show_next_notice();
// Drops every queued notice (a new editing starts).
void clear_notices();

}  // namespace editor
