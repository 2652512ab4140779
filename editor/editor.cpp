#include "editor.h"

#include "console.h"
#include "dos_env.h"
#include "dos_file.h"
#include "edit_ops.h"
#include "file_io.h"
#include "line_list.h"
#include "message_box.h"
#include "notice.h"
#include "rescue.h"
#include "scan_codes.h"
#include "screen_view.h"

namespace editor {

namespace {

// Keeps the rescue copy armed for the time of the editing, whatever way it ends.
struct RescueScope {
  explicit RescueScope(const std::string& name) { arm_rescue(rescue_path_for(name)); }
  ~RescueScope() { disarm_rescue(); }
};

// One row of a key table: the key and the operation it names. `changes_text` marks the
// operations that change the document (the rescue copy is written only after one).
struct KeyBinding {
  int key;
  void (*operation)();
  bool changes_text;
};

void request_quit() {
  state.quit_requested = true;
}
void toggle_compose_mode() {
  state.compose_mode = !state.compose_mode;
}
void toggle_insert_mode() {
  state.insert_mode = !state.insert_mode;
}
void save_and_go_on() {
  save_file();
}

// The two key tables, one row per key (key, operation, changes the text).
// clang-format off
constexpr KeyBinding kOrdinaryKeys[] = {  // character codes; every other code is typed
    {dos::key::kBackspace, delete_left,         true},
    {dos::key::kTab,       tab_right,           false},
    {dos::key::kCtrlK,     insert_file,         false},
    {dos::key::kEnter,     split_line,          true},
    {dos::key::kCtrlY,     delete_line,         true},
    {dos::key::kEsc,       request_quit,        false},
};
constexpr KeyBinding kExtendedKeys[] = {  // scan codes; every other one does nothing
    {dos::scan::kAltX,     request_quit,        false},
    {dos::scan::kF2,       save_and_go_on,      false},
    {dos::scan::kF6,       toggle_compose_mode, false},
    {dos::scan::kHome,     line_home,           false},
    {dos::scan::kUp,       cursor_up,           false},
    {dos::scan::kPgUp,     page_up,             false},
    {dos::scan::kLeft,     cursor_left,         false},
    {dos::scan::kRight,    cursor_right,        false},
    {dos::scan::kEnd,      line_end,            false},
    {dos::scan::kDown,     cursor_down,         false},
    {dos::scan::kPgDn,     page_down,           false},
    {dos::scan::kIns,      toggle_insert_mode,  false},
    {dos::scan::kDel,      delete_character,    true},
    {dos::scan::kCtrlPgDn, text_end,            false},
    {dos::scan::kCtrlPgUp, text_start,          false},
};
// clang-format on

// The row of `table` for `key`, or nullptr.
template <std::size_t N>
const KeyBinding* find_binding(const KeyBinding (&table)[N], int key) {
  for (const KeyBinding& row : table) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

void carry_out(const KeyBinding& row) {
  row.operation();
  if (row.changes_text) state.modified = true;
}

}  // namespace

void ordinary_key(int key) {
  if (const KeyBinding* row = find_binding(kOrdinaryKeys, key)) {
    carry_out(*row);
    return;
  }
  type_character(static_cast<std::uint8_t>(key));
  state.modified = true;
}

void extended_key(int scan) {
  if (const KeyBinding* row = find_binding(kExtendedKeys, scan)) carry_out(*row);
}

void key_loop_pass() {
  if (state.redraw_pending) redraw_text();
  // The load's notices stand on row 25 once the first screen is drawn.
  show_next_notice();
  state.redraw_pending = false;
  state.redraw_line_only = false;
  state.current_line = state.top_line;
  for (int i = 1; i < state.cursor_row; ++i) state.current_line = state.current_line->next;
  dos::goto_xy(state.cursor_column, state.cursor_row + 1);
  dos::set_cursor_shape(state.insert_mode ? 6 : 0, 7);
  const int key = read_key_waiting();
  dos::goto_xy(state.cursor_column, state.cursor_row + 1);
  dos::text_background(1);
  dos::text_colour(14);
  dos::set_cursor_shape(32, 7);
  if (key != dos::key::kExtendedPrefix) {
    ordinary_key(key);
  } else {
    extended_key(read_key_waiting());
  }
}

void start_editing(const std::string& name) {
  init_editor();
  dos::set_cursor_shape(32, 7);
  // The name is used whole: a Linux path is not cut to DOS's 79 characters, since the
  // save would then create another file.
  state.file_name = name;
  load_file();
  blank_rows(1, 14);
  state.quit_requested = false;
}

void run_editing() {
  RescueScope rescue(state.file_name);
  for (;;) {
    while (!state.quit_requested) key_loop_pass();
    dos::set_cursor_shape(6, 7);
    dos::goto_xy(1, 20);
    if (save_file()) break;
    // The save failed and said so on row 25: the document stays, editing goes on.
    state.quit_requested = false;
  }
}

void edit_file(const std::string& name) {
  start_editing(name);
  run_editing();
}

int editor_main() {
  // An empty parameter (possible on Linux, never on DOS) names no file: as a name it
  // would read the terminal as standard input and could never be saved.
  if (dos::param_count() != 1 || dos::param_str(1).empty()) {
    message_box("Editor", "Missing file name", "Start with one parameter!", "Exit");
    return 0;
  }
  edit_file(dos::param_str(1));
  return 0;
}

}  // namespace editor
