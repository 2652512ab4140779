// The editor's entry and its key loop: the command-line check, the start of the
// editing, one pass per key through the two key tables, and the save at the end.
#pragma once

#include <string>

namespace editor {

// Scan codes of the extended keys the editor knows.
enum Scan : int {
  kAltX = 45,
  kF2 = 60,
  kF6 = 64,
  kHome = 71,
  kUp = 72,
  kPgUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPgDn = 81,
  kIns = 82,
  kDel = 83,
  kCtrlPgDn = 118,
  kCtrlPgUp = 132,
};

// The program: one parameter edits that file; otherwise the "Editor" message box.
int editor_main();

// Edits the named file from start to end; returns once the file has been saved.
void edit_file(const std::string& name);

// The two halves of edit_file: the start (state, load, blanking), and the key loop
// with the save at its end (repeated while the save fails).
void start_editing(const std::string& name);
void run_editing();

// Carries out one ordinary key (1..255).
void ordinary_key(int key);
// Carries out one extended key by its scan code.
void extended_key(int scan);

// One pass of the key loop: pending drawing, the cursor, one key carried out.
void key_loop_pass();

}  // namespace editor
