// The console's screen logic, written once over any ConsoleBackend.
#include "console.h"

#include <cstring>

#include "command.h"
#include "dos_error.h"
#include "dos_file.h"
#include "scan_codes.h"
#include "signals.h"
#include "terminal_console.h"

namespace dos {

namespace {

constexpr int kLineCapacity = 126;

Console* g_active = nullptr;
// The terminal console, started on first use of console().
std::unique_ptr<Console> g_terminal;
HangupHandler g_hangup_handler = nullptr;

// A child program gets the terminal in its normal mode.
void before_child() {
  if (g_terminal) g_terminal->suspend();
}

void after_child() {
  if (g_terminal) g_terminal->resume();
}

}  // namespace

Console::Console(std::unique_ptr<ConsoleBackend> backend) : backend_(std::move(backend)) {}

Console::~Console() = default;

void Console::goto_xy(int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  screen_.cursor_column = column;
  screen_.cursor_row = row;
}

void Console::clear_screen() {
  for (auto& row : screen_.cells)
    for (auto& cell : row) cell = Cell{' ', screen_.attr};
  screen_.cursor_column = 1;
  screen_.cursor_row = 1;
}

void Console::clear_to_eol() {
  auto& row = screen_.cells[screen_.cursor_row - 1];
  for (int c = screen_.cursor_column; c <= kScreenColumns; ++c)
    row[c - 1] = Cell{' ', screen_.attr};
}

void Console::text_colour(int c) {
  std::uint8_t attr = (screen_.attr & 0x70) | (c & 0x0F);
  if (c > 15) attr |= 0x80;
  screen_.attr = attr;
}

void Console::text_background(int c) {
  screen_.attr = (screen_.attr & 0x8F) | ((c & 7) << 4);
}

int Console::where_x() const {
  return screen_.cursor_column;
}

int Console::where_y() const {
  return screen_.cursor_row;
}

void Console::scroll_up() {
  std::memmove(&screen_.cells[0], &screen_.cells[1], sizeof(screen_.cells[0]) * (kScreenRows - 1));
  for (auto& cell : screen_.cells[kScreenRows - 1]) cell = Cell{' ', screen_.attr};
}

void Console::put_char(std::uint8_t ch) {
  switch (ch) {
    case key::kEnter:  // CR
      screen_.cursor_column = 1;
      return;
    case key::kLineFeed:
      if (screen_.cursor_row == kScreenRows)
        scroll_up();
      else
        ++screen_.cursor_row;
      return;
    case key::kBackspace:
      if (screen_.cursor_column > 1) --screen_.cursor_column;
      return;
    case key::kBell:
      backend_->beep();
      return;
    default:
      break;
  }
  screen_.cells[screen_.cursor_row - 1][screen_.cursor_column - 1] = Cell{ch, screen_.attr};
  if (++screen_.cursor_column > kScreenColumns) {
    screen_.cursor_column = 1;
    put_char(10);
  }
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

void Console::check_break() {
  if (backend_->break_pending()) do_break();
}

void Console::do_break() {
  // The break is taken here: the backend forgets it, so the "^C" below is not a
  // second one.
  put_char('^');
  put_char('C');
  put_char(13);
  put_char(10);
  backend_->present(screen_);
  // shutdown_console may destroy this console: nothing of it is touched afterwards.
  shutdown_console();
  end_program(255);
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
  if (key >= kSignalKey) {
    int signal = key - kSignalKey;
    backend_->present(screen_);
    HangupHandler handler = g_hangup_handler;
    shutdown_console();  // may destroy this console
    if (handler != nullptr) handler(signal);
    end_program(128 + signal);
  }
  if (key >= kExtendedKey) {
    pending_scan_ = key & 0xFF;
    return 0;
  }
  return key & 0xFF;
}

std::string Console::read_line() {
  std::string line;
  auto echo = [this](std::uint8_t ch) { write_text(std::string(1, static_cast<char>(ch))); };
  auto rub_out = [&] {
    line.pop_back();
    write_text("\b \b");
  };
  auto recall_one = [&] {
    if (line.size() >= previous_line_.size() || line.size() >= kLineCapacity) return false;
    std::uint8_t ch = previous_line_[line.size()];
    line.push_back(static_cast<char>(ch));
    echo(ch);
    return true;
  };
  for (;;) {
    // An extended key arrives as 0 (a control code, ignored) and then its scan code,
    // which this same loop takes like a typed code.
    int key = read_key();
    switch (key) {
      case key::kEnter:
        write_text("\r\n");
        previous_line_ = line;
        return line;
      case key::kBackspace:
      case key::kCtrlS:
        if (!line.empty()) rub_out();
        break;
      case key::kEsc:
      case key::kCtrlA:
        while (!line.empty()) rub_out();
        break;
      case key::kCtrlD:
        recall_one();
        break;
      case key::kCtrlF:
        while (recall_one()) {
        }
        break;
      default:
        if (key >= 32 && line.size() < kLineCapacity) {
          line.push_back(static_cast<char>(key));
          echo(static_cast<std::uint8_t>(key));
        }
        break;
    }
  }
}

void Console::set_cursor_shape(int start, int end) {
  screen_.cursor_start = start;
  screen_.cursor_end = end;
}

void Console::sound(int hz) {
  backend_->sound(hz);
}

void Console::no_sound() {
  backend_->no_sound();
}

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
}

// A Ctrl-C that interrupts a read of standard input (the editor inserting what is typed)
// ends the program there, as it does at a key wait.
static void break_while_reading() {
  if (g_active != nullptr) g_active->check_break();
}

Console& console() {
  if (g_active == nullptr) {
    if (!g_terminal) {
      g_terminal = std::make_unique<Console>(make_terminal_backend());
      set_fatal_cleanup(&shutdown_console);
      set_child_hooks(&before_child, &after_child);
      set_interrupted_read_hook(&break_while_reading);
    }
    g_active = g_terminal.get();
  }
  return *g_active;
}

void set_console(Console* c) {
  g_active = c != nullptr ? c : g_terminal.get();
}

bool console_active() {
  return g_active != nullptr;
}

void shutdown_console() {
  if (!g_terminal) return;
  if (g_active == g_terminal.get()) g_active = nullptr;
  // Moved out first so that a signal or a second call during the restore sees no
  // console.
  std::unique_ptr<Console> terminal = std::move(g_terminal);
  // What the program wrote last (a help text, a message) must reach the terminal
  // before it is given back.
  terminal->backend().present(terminal->screen());
  terminal->backend().suspend();
}

void set_hangup_handler(void (*handler)(int signal)) {
  g_hangup_handler = handler;
  // With a handler, an end request waits for the key wait, which calls it.
  signals::defer_end_requests(handler != nullptr);
}

HangupHandler hangup_handler() {
  return g_hangup_handler;
}

void goto_xy(int column, int row) {
  console().goto_xy(column, row);
}
void clear_screen() {
  console().clear_screen();
}
void clear_to_eol() {
  console().clear_to_eol();
}
void text_colour(int c) {
  console().text_colour(c);
}
void text_background(int c) {
  console().text_background(c);
}
int where_x() {
  return console().where_x();
}
int where_y() {
  return console().where_y();
}
void write_text(const std::string& s) {
  console().write_text(s);
}
void write_line(const std::string& s) {
  console().write_line(s);
}
int read_key() {
  return console().read_key();
}
std::string read_line() {
  return console().read_line();
}
void set_cursor_shape(int start, int end) {
  console().set_cursor_shape(start, end);
}
void sound(int hz) {
  console().sound(hz);
}
void no_sound() {
  console().no_sound();
}
void delay(int ms) {
  console().delay(ms);
}

}  // namespace dos
