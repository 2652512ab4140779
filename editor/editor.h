// The editor's entry and its key loop: the command-line check, the start of the
// editing, one pass per key through the two key tables, and the save at the end.
#pragma once

#include <string>

namespace editor {

// The program: one parameter edits that file; otherwise the "Editor" message box.
int editor_main();

// Edits the named file from start to end; returns once the file has been saved.
void edit_file(const std::string& name);

// The two halves of edit_file: the start (state, load, blanking), and the key loop
// with the save at its end (repeated while the save fails).
void start_editing(const std::string& name);
void run_editing();

// Carries out one ordinary key (1..255) by the table of ordinary keys (dos::key names
// the codes).
void ordinary_key(int key);
// Carries out one extended key by the table of extended keys (dos::scan names the codes).
void extended_key(int scan);

// One pass of the key loop: pending drawing, the cursor, one key carried out.
void key_loop_pass();

}  // namespace editor
