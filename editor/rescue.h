// The rescue copy: when the terminal hangs up (SIGHUP) or the editor is told to end
// (SIGTERM) while the document holds unsaved changes, it is written to the file's
// name with ".save" added before the program ends, so no typing is lost. The console
// calls the handler at its next key wait, where the document is consistent.
#pragma once

#include <string>

namespace editor {

// Sets the console's hangup handler; `rescue_path` is the host path of the copy.
void arm_rescue(const std::string& rescue_path);
// Removes the handler.
void disarm_rescue();

// The host path of the rescue copy for the edited file `file_name`.
std::string rescue_path_for(const std::string& file_name);

// Writes the document to the rescue path in the file format, with plain system calls
// and no allocation. True when the whole document was written and flushed.
bool write_rescue_copy();

}  // namespace editor
