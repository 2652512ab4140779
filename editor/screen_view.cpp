#include "screen_view.h"

#include <string>

#include "console.h"
#include "line_list.h"

namespace editor {

namespace {

// The bytes the console's write_text takes as controls (bell, backspace, line feed,
// carriage return). In a line of text they are characters like any other.
bool console_control(char ch) {
  return ch == '\a' || ch == '\b' || ch == '\n' || ch == '\r';
}

// Writes `line`'s text from the cursor on, every byte as its code-page-437 glyph: a
// lone LF in the file must not move the cursor or scroll the screen, a BEL must not
// ring. Lines hold at most 79 characters, so the row never runs over.
void draw_text(const LineRecord& line) {
  const char* text = line.text;
  const std::size_t length = line.length;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= length; ++i) {
    if (i < length && !console_control(text[i])) continue;
    if (i > start) dos::write_text(std::string(text + start, i - start));
    if (i < length) {
      dos::ScreenState& screen = dos::console().screen();
      screen.cells[screen.cursor_row - 1][screen.cursor_column - 1] =
          dos::Cell{static_cast<std::uint8_t>(text[i]), screen.attr};
      dos::goto_xy(screen.cursor_column + 1, screen.cursor_row);
    }
    start = i + 1;
  }
}

}  // namespace

void blank_rows(int first, int last) {
  static const std::string blanks(80, ' ');
  for (int r = first; r <= last; ++r) {
    dos::goto_xy(1, r + 1);
    dos::write_text(blanks);
  }
}

void redraw_text() {
  if (state.redraw_line_only) {
    dos::goto_xy(1, state.cursor_row + 1);
    draw_text(*state.current_line);
    dos::clear_to_eol();
    return;
  }
  dos::goto_xy(1, 2);
  const LineRecord* line = state.top_line;
  do {
    draw_text(*line);
    dos::clear_to_eol();
    dos::write_text("\r\n");
    line = line->next;
  } while (line != nullptr && dos::where_y() < 25);
  // Rows below the last line keep no old text.
  while (dos::where_y() <= 24) {
    dos::clear_to_eol();
    dos::write_text("\r\n");
  }
}

void cursor_down() {
  if (state.current_line->next == nullptr) return;
  if (state.cursor_row < kTextRows) {
    ++state.cursor_row;
  } else {
    state.top_line = state.top_line->next;
    state.redraw_pending = true;
  }
  state.current_line = state.current_line->next;
}

void cursor_up() {
  if (state.cursor_row > 1) {
    --state.cursor_row;
  } else if (state.top_line->prev != nullptr) {
    state.top_line = state.top_line->prev;
    state.redraw_pending = true;
  }
}

void cursor_left() {
  if (state.cursor_column > 1) --state.cursor_column;
}

void cursor_right() {
  if (state.cursor_column < kLastColumn) ++state.cursor_column;
}

void tab_right() {
  // From column 1 the stops run 8, 15 and on to 78, where Tab stays put; from 72 it still reaches
  // 79.
  if (state.cursor_column < 73) state.cursor_column += 7;
}

void line_home() {
  state.cursor_column = 1;
}

void line_end() {
  state.cursor_column = state.current_line->length + 1;
}

void page_down() {
  for (int i = 0; i < kTextRows; ++i) cursor_down();
}

void page_up() {
  for (int i = 0; i < kTextRows; ++i) cursor_up();
}

void text_start() {
  state.top_line = state.first_line;
  state.cursor_row = 1;
  state.cursor_column = 1;
  state.redraw_pending = true;
}

void text_end() {
  while (state.current_line->next != nullptr) page_down();
  // Must follow the paging, since the column comes from the line that is current by then.
  line_end();
}

}  // namespace editor
