// Waiting for keys with the rescue copy armed.
//
// When the terminal hangs up (SIGHUP) or the editor is told to end (SIGTERM), an
// unsaved document is written to the file's name with ".save" added before the
// program ends. The signal is acted on at once while the editor waits for a key (the
// document is then consistent); one that arrives while a key is being carried out is
// acted on before the next wait. The program then ends the way the signal's previous
// handler (the console's) ends it.
#pragma once

#include <string>

namespace editor {

// Installs the SIGHUP and SIGTERM handlers; `rescue_path` is the host path the copy
// goes to.
void arm_rescue(const std::string& rescue_path);
// Puts the previous handlers back.
void disarm_rescue();

// The host path of the rescue copy for the edited file `file_name`.
std::string rescue_path_for(const std::string& file_name);

// Writes the document to the rescue path with plain system calls (safe inside a
// signal handler). True when the whole document was written.
bool write_rescue_copy();

// dos::read_key and dos::read_line, with a pending signal acted on first and a signal
// during the wait acted on at once.
int wait_for_key();
std::string wait_for_line();

// For tests: the signal seen and not acted on yet (0 when none), and acting on it.
int pending_end_signal();
void act_on_pending_signal();

}  // namespace editor
