// The cell buffer on the terminal: one diffing pass per present, glyphs by code page
// 437, the DOS colours as colour pairs (or bold and reverse), the cursor's shape, the
// 24-row view, and the normal screen prepared for a child's output.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cp437.h"
#include "file_ops.h"
#include "terminal_backend.h"

namespace dos::terminal {

namespace {

// DOS colour number -> the terminal's colour number (the ANSI order differs).
constexpr short kAnsiColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A child writes on standard output: where that is a terminal, its normal screen is
// the one to prepare, and the bytes go there; to a file or a pipe nothing is sent.
void write_for_child(const std::string& bytes) {
  if (::isatty(STDOUT_FILENO) != 1) return;
  // A terminal that takes nothing leaves the screen as it is.
  write_all(STDOUT_FILENO, bytes);
}

// A terminfo capability, with its parameter where it takes one, as the bytes to write:
// its padding left out, empty when the terminal lacks it.
std::string capability_bytes(const char* name) {
  const char* value = capability(name);
  return value != nullptr ? without_padding(value) : std::string();
}

std::string capability_bytes(const char* name, int parameter) {
  const char* value = capability(name);
  return value != nullptr ? without_padding(tiparm(value, parameter)) : std::string();
}

}  // namespace

int hidden_top_rows() {
  return LINES >= kScreenRows || !options().alternate_screen ? 0 : 1;
}

void TerminalBackend::write_raw(const char* bytes) {
  if (bytes == nullptr) return;
  write_bytes(without_padding(bytes));
}

void TerminalBackend::write_bytes(const std::string& bytes) {
  std::fflush(out_);
  write_all(fileno(out_), bytes);
}

void TerminalBackend::delay(int ms) {
  if (ms <= 0) return;
  std::fflush(out_);
  ::usleep(static_cast<useconds_t>(ms) * 1000);
}

void TerminalBackend::clear_normal_screen(std::uint8_t attr) {
  std::fflush(out_);
  // Plain attributes first, then the cell's as present shows them: its colours (a
  // bright foreground as bold where the terminal has only eight), or bold and reverse
  // without colours; blink for the blink bit.
  std::string bytes = capability_bytes("sgr0");
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  if (attr & 0x80) bytes += capability_bytes("blink");
  if (colours_) {
    short foreground = kAnsiColour[fg & 7];
    if (fg >= 8 && many_colours_)
      foreground = static_cast<short>(foreground + 8);
    else if (fg >= 8)
      bytes += capability_bytes("bold");
    bytes += capability_bytes("setaf", foreground);
    bytes += capability_bytes("setab", kAnsiColour[bg]);
  } else {
    if (fg >= 8) bytes += capability_bytes("bold");
    if (bg != 0) bytes += capability_bytes("rev");
  }
  // The whole screen erased in those colours, the cursor at its top-left.
  bytes += capability_bytes("clear");
  write_for_child(bytes);
}

void TerminalBackend::plain_normal_screen() {
  write_for_child(capability_bytes("sgr0"));
}

short TerminalBackend::colour_pair(int fg, int bg) {
  short& pair = pairs_[bg * 16 + fg];
  if (pair == 0) {
    if (next_pair_ >= COLOR_PAIRS) return 0;
    pair = next_pair_++;
    short foreground = kAnsiColour[fg & 7];
    if (many_colours_ && fg >= 8) foreground = static_cast<short>(foreground + 8);
    init_pair(pair, foreground, kAnsiColour[bg]);
  }
  return pair;
}

attr_t TerminalBackend::cell_attributes(std::uint8_t attr, short& pair) {
  int fg = attr & 15;
  int bg = (attr >> 4) & 7;
  attr_t result = A_NORMAL;
  if (attr & 0x80) result |= A_BLINK;
  pair = 0;
  if (colours_) {
    if (!many_colours_ && fg >= 8) {
      result |= A_BOLD;
      fg &= 7;
    }
    pair = colour_pair(fg, bg);
  } else {
    if (bg != 0) result |= A_REVERSE;
    if (fg >= 8) result |= A_BOLD;
  }
  return result;
}

void TerminalBackend::draw_cell(int row, int column, const Cell& cell) {
  wchar_t text[2] = {static_cast<wchar_t>(cp437_glyph(cell.ch)), 0};
  short pair = 0;
  attr_t attributes = cell_attributes(cell.attr, pair);
  cchar_t wide;
  setcchar(&wide, text, attributes, pair, nullptr);
  mvwadd_wch(stdscr, row, column, &wide);
}

void TerminalBackend::set_cursor_style(CursorStyle style) {
  if (style == cursor_style_ || cursor_style_cap_ == nullptr) {
    cursor_style_ = style;
    return;
  }
  cursor_style_ = style;
  if (style == CursorStyle::kNone)
    write_raw(cursor_reset_cap_);
  else
    write_raw(
        tiparm(const_cast<char*>(cursor_style_cap_), style == CursorStyle::kUnderline ? 4 : 2));
}

void TerminalBackend::show_too_small() {
  werase(stdscr);
  const std::string message = "Please make the terminal at least 80x24 (it is " +
                              std::to_string(COLS) + "x" + std::to_string(LINES) + ").";
  mvwaddnstr(stdscr, 0, 0, message.c_str(), COLS * LINES);
  curs_set(0);
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::present(const ScreenState& screen) {
  last_ = screen;
  have_last_ = true;
  ensure_active();
  if (!active_) return;
  if (COLS < kScreenColumns || LINES < kScreenRows - 1) {
    if (!too_small_) show_too_small();
    too_small_ = true;
    shown_valid_ = false;
    return;
  }
  if (too_small_) {
    too_small_ = false;
    werase(stdscr);
  }
  const int hidden_rows = hidden_top_rows();
  for (int r = hidden_rows; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const Cell& cell = screen.cells[r][c];
      if (shown_valid_ && shown_.cells[r][c] == cell) continue;
      draw_cell(r - hidden_rows, c, cell);
    }
  }
  const int cursor_row = screen.cursor_row - 1 - hidden_rows;
  const bool visible = !screen.cursor_hidden() && cursor_row >= 0;
  if (cursor_row >= 0) wmove(stdscr, cursor_row, screen.cursor_column - 1);
  curs_set(visible ? 1 : 0);
  wnoutrefresh(stdscr);
  doupdate();
  if (visible) {
    // Scan lines from 0 to 2 and on down cover most of the cell: a block.
    set_cursor_style(screen.cursor_start <= 2 ? CursorStyle::kBlock : CursorStyle::kUnderline);
  }
  std::fflush(out_);
  shown_ = screen;
  shown_valid_ = true;
}

}  // namespace dos::terminal
