#include "editor.h"

#include "console.h"
#include "dos_env.h"
#include "dos_file.h"
#include "edit_ops.h"
#include "file_io.h"
#include "line_list.h"
#include "message_box.h"
#include "rescue.h"
#include "screen_view.h"

namespace editor {

namespace {

// Keeps the rescue copy armed for the time of the editing, whatever way it ends.
struct RescueScope {
  explicit RescueScope(const std::string& name) { arm_rescue(rescue_path_for(name)); }
  ~RescueScope() { disarm_rescue(); }
};

}  // namespace

void ordinary_key(int key) {
  switch (key) {
    case 8:
      delete_left();
      state.modified = true;
      break;
    case 9:
      tab_right();
      break;
    case 11:
      insert_file();
      break;
    case 13:
      split_line();
      state.modified = true;
      break;
    case 25:
      delete_line();
      state.modified = true;
      break;
    case 27:
      state.quit_requested = true;
      break;
    default:
      type_character(static_cast<std::uint8_t>(key));
      state.modified = true;
      break;
  }
}

void extended_key(int scan) {
  switch (scan) {
    case kAltX:
      state.quit_requested = true;
      break;
    case kF2:
      save_file();
      break;
    case kF6:
      state.compose_mode = !state.compose_mode;
      break;
    case kHome:
      line_home();
      break;
    case kUp:
      cursor_up();
      break;
    case kPgUp:
      page_up();
      break;
    case kLeft:
      cursor_left();
      break;
    case kRight:
      cursor_right();
      break;
    case kEnd:
      line_end();
      break;
    case kDown:
      cursor_down();
      break;
    case kPgDn:
      page_down();
      break;
    case kIns:
      state.insert_mode = !state.insert_mode;
      break;
    case kDel:
      delete_character();
      state.modified = true;
      break;
    case kCtrlPgDn:
      text_end();
      break;
    case kCtrlPgUp:
      text_start();
      break;
    default:
      break;
  }
}

void key_loop_pass() {
  if (state.redraw_pending) redraw_text();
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
  if (key != 0) {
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
