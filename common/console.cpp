// The DOS screen model: every console operation acts on the cells here; the backend
// only shows them and supplies keys.
#include "console.h"

#include <cstring>

#include "dos_error.h"

namespace dos {

// Provided by the terminal back end; weak so that a test binary without the terminal
// still links (it always installs a headless console first).
__attribute__((weak)) std::unique_ptr<ConsoleBackend> make_terminal_backend();

namespace {

Console* g_active = nullptr;
std::unique_ptr<Console> g_terminal;

Cell blank_cell(std::uint8_t attr) { return Cell{' ', attr}; }

}  // namespace

Console::Console(std::unique_ptr<ConsoleBackend> backend) : backend_(std::move(backend)) {
  for (auto& row : screen_.cells)
    for (auto& cell : row) cell = blank_cell(0x07);
}

Console::~Console() = default;

void Console::goto_xy(int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  screen_.cursor_column = column;
  screen_.cursor_row = row;
}

void Console::clear_screen() {
  for (auto& row : screen_.cells)
    for (auto& cell : row) cell = blank_cell(screen_.attr);
  screen_.cursor_column = 1;
  screen_.cursor_row = 1;
}

void Console::clear_to_eol() {
  Cell* row = screen_.cells[screen_.cursor_row - 1];
  for (int c = screen_.cursor_column; c <= kScreenColumns; ++c) row[c - 1] = blank_cell(screen_.attr);
}

void Console::text_colour(int c) {
  std::uint8_t attr = (screen_.attr & 0x70) | (c & 0x0F);
  if (c > 15) attr |= 0x80;
  screen_.attr = attr;
}

void Console::text_background(int c) {
  screen_.attr = static_cast<std::uint8_t>((screen_.attr & 0x8F) | ((c & 7) << 4));
}

int Console::where_x() const { return screen_.cursor_column; }
int Console::where_y() const { return screen_.cursor_row; }

void Console::scroll_up() {
  std::memmove(screen_.cells[0], screen_.cells[1], sizeof(Cell) * kScreenColumns * (kScreenRows - 1));
  for (auto& cell : screen_.cells[kScreenRows - 1]) cell = blank_cell(screen_.attr);
}

void Console::put_char(std::uint8_t ch) {
  switch (ch) {
    case 13:
      screen_.cursor_column = 1;
      return;
    case 10:
      if (++screen_.cursor_row > kScreenRows) {
        scroll_up();
        screen_.cursor_row = kScreenRows;
      }
      return;
    case 8:
      if (screen_.cursor_column > 1) --screen_.cursor_column;
      return;
    case 7:
      backend_->beep();
      return;
    default:
      break;
  }
  screen_.cells[screen_.cursor_row - 1][screen_.cursor_column - 1] = Cell{ch, screen_.attr};
  if (++screen_.cursor_column > kScreenColumns) {
    screen_.cursor_column = 1;
    if (++screen_.cursor_row > kScreenRows) {
      scroll_up();
      screen_.cursor_row = kScreenRows;
    }
  }
}

void Console::check_break() {
  if (backend_->break_pending()) do_break();
}

void Console::do_break() {
  for (char ch : std::string("^C\r\n")) put_char(static_cast<std::uint8_t>(ch));
  backend_->present(screen_);
  backend_->suspend();
  end_program(255);
}

void Console::write_text(const std::string& s) {
  check_break();
  for (char ch : s) put_char(static_cast<std::uint8_t>(ch));
}

void Console::write_line(const std::string& s) {
  write_text(s);
  put_char(13);
  put_char(10);
}

int Console::read_key() {
  if (pending_scan_ >= 0) {
    int scan = pending_scan_;
    pending_scan_ = -1;
    return scan;
  }
  check_break();
  backend_->present(screen_);
  int key = backend_->wait_key();
  if (key == kBreakKey) do_break();
  if (key >= kExtendedKey) {
    pending_scan_ = (key - kExtendedKey) & 0xFF;
    return 0;
  }
  return key & 0xFF;
}

std::string Console::read_line() {
  constexpr std::size_t kMax = 126;
  std::string line;
  auto store = [&](int code) {
    if (line.size() >= kMax) return;
    line.push_back(static_cast<char>(code));
    put_char(static_cast<std::uint8_t>(code));
  };
  auto rub_out = [&] {
    line.pop_back();
    put_char(8);
    put_char(' ');
    put_char(8);
  };
  for (;;) {
    int key = read_key();
    if (key == 0) {
      store(read_key());
      continue;
    }
    switch (key) {
      case 13:
        put_char(13);
        put_char(10);
        previous_line_ = line;
        return line;
      case 8:
      case 19:
        if (!line.empty()) rub_out();
        break;
      case 27:
      case 1:
        while (!line.empty()) rub_out();
        break;
      case 4:
        if (line.size() < previous_line_.size()) store(static_cast<std::uint8_t>(previous_line_[line.size()]));
        break;
      case 6:
        while (line.size() < previous_line_.size() && line.size() < kMax)
          store(static_cast<std::uint8_t>(previous_line_[line.size()]));
        break;
      default:
        if (key >= 32) store(key);
        break;
    }
  }
}

void Console::set_cursor_shape(int start, int end) {
  screen_.cursor_start = start;
  screen_.cursor_end = end;
}

void Console::sound(int hz) { backend_->sound(hz); }
void Console::no_sound() { backend_->no_sound(); }
void Console::delay(int ms) {
  backend_->present(screen_);
  backend_->delay(ms);
}

void Console::suspend() {
  backend_->present(screen_);
  backend_->suspend();
}

void Console::resume() {
  backend_->resume();
  backend_->present(screen_);
}

Console& console() {
  if (g_active) return *g_active;
  std::unique_ptr<ConsoleBackend> backend;
  if (make_terminal_backend) backend = make_terminal_backend();
  if (!backend) fatal_error(kFileNotOpen, "console: no terminal");
  g_terminal = std::make_unique<Console>(std::move(backend));
  g_active = g_terminal.get();
  return *g_active;
}

void set_console(Console* c) { g_active = c; }

bool console_active() { return g_active != nullptr; }

void shutdown_console() {
  if (g_terminal) {
    if (g_active == g_terminal.get()) g_active = nullptr;
    g_terminal->suspend();
    g_terminal.reset();
  }
}

void goto_xy(int column, int row) { console().goto_xy(column, row); }
void clear_screen() { console().clear_screen(); }
void clear_to_eol() { console().clear_to_eol(); }
void text_colour(int c) { console().text_colour(c); }
void text_background(int c) { console().text_background(c); }
int where_x() { return console().where_x(); }
int where_y() { return console().where_y(); }
void write_text(const std::string& s) { console().write_text(s); }
void write_line(const std::string& s) { console().write_line(s); }
int read_key() { return console().read_key(); }
std::string read_line() { return console().read_line(); }
void set_cursor_shape(int start, int end) { console().set_cursor_shape(start, end); }
void sound(int hz) { console().sound(hz); }
void no_sound() { console().no_sound(); }
void delay(int ms) { console().delay(ms); }

}  // namespace dos
