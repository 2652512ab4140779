// The rescue copy: when the terminal hangs up (SIGHUP) or the editor is told to end
// (SIGTERM) while the document holds unsaved changes, it is written to the file's
// name with ".save" added before the program ends, so no typing is lost. The copy is
// always a new file: an earlier rescue stays, and so does a link planted at the name
// (its target is never written); the next free name NAME.save.1, NAME.save.2, ... is
// taken instead. The copy is tried once: one that cannot be written whole (a full disk,
// a size limit) is kept as NAME.save.partial (NAME.save.N.partial), never over a file,
// and an empty one is removed.
//
// The console calls our hangup handler at its next key wait, where the document is
// consistent. Besides, the copy is end-time work of the first stage (signals.h): when
// the signal finds the editor waiting for a key, it is written right in the handler
// (with system calls only), before the terminal is given back.
#pragma once

#include <string>

namespace editor {

// Sets the console's hangup handler and registers the copy as end-time work with the
// signals module; `rescue_path` is the host path of the copy.
void arm_rescue(const std::string& rescue_path);
// Removes both.
void disarm_rescue();

// The host path of the rescue copy for the edited file `file_name`.
std::string rescue_path_for(const std::string& file_name);

// Writes the document to a new file at the rescue path (or the next free numbered
// name) in the file format, with plain system calls and no allocation. True when the
// whole document was written and flushed; otherwise what was written is renamed to a
// free ".partial" name (or removed when it is empty).
bool write_rescue_copy();

// dos::read_key and dos::read_line, marked as a wait for keys: the document is
// consistent while they wait.
int read_key_waiting();
std::string read_line_waiting();

}  // namespace editor
