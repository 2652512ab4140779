// The 23-line view of the document on screen rows 2 to 24: blanking, drawing (the
// current line alone or the whole text area) and the cursor-movement keys, which
// change only the cursor, the first visible line and the redraw flags.
#pragma once

namespace editor {

// For each text row r from `first` to `last`: 80 blanks on screen row r + 1.
void blank_rows(int first, int last);
// Draws what the redraw flags ask for: the current line alone, or the text area.
void redraw_text();

void cursor_down();
void cursor_up();
void cursor_left();
void cursor_right();
void tab_right();
void line_home();
void line_end();
void page_down();
void page_up();
void text_start();
void text_end();

}  // namespace editor
