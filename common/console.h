// The DOS text console: an 80x25 screen of code-page-437 cells with attributes, the
// current attribute, the cursor and its shape, the keyboard with DOS's key codes, the
// speaker and the millisecond timer.
//
// The screen logic lives here once; a ConsoleBackend shows it and supplies keys: the
// terminal (terminal_console.h), plain lines (line_console.h), or the tests' in-memory
// screen, which lives in a library of the tests alone. Programs call the free
// functions below, which act on the active console; the terminal console is started on
// first use, so a run that never touches the console never sets the terminal up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace dos {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct ScreenState {
  Cell cells[kScreenRows][kScreenColumns];  // [row-1][column-1]
  std::uint8_t attr = 0x07;                 // current attribute
  int cursor_column = 1;                    // 1-based
  int cursor_row = 1;
  int cursor_start = 6;  // scan lines of set_cursor_shape; bit 5 of start hides it
  int cursor_end = 7;
  bool cursor_hidden() const { return (cursor_start & 0x20) != 0; }
};

// Key codes a backend delivers: 1..255 a character, kExtendedKey + scan for an
// extended key, kBreakKey for Ctrl-Break.
constexpr int kExtendedKey = 0x100;
constexpr int kBreakKey = 0x1000;
// kSignalKey + N: the terminal hung up (SIGHUP) or the program was told to end
// (SIGTERM) while a hangup handler is set (see set_hangup_handler).
constexpr int kSignalKey = 0x2000;

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Shows the screen as it stands now (called before a key wait, at delays and when
  // the console is suspended).
  virtual void present(const ScreenState& screen) = 0;
  // Waits for one key.
  virtual int wait_key() = 0;
  // True when a Ctrl-Break arrived that no key read has taken yet.
  virtual bool break_pending() = 0;
  virtual void beep() = 0;
  virtual void sound(int hz) = 0;
  virtual void no_sound() = 0;
  virtual void delay(int ms) = 0;
  // The terminal back to its normal mode and screen (before a child runs, at exit),
  // and taken back afterwards.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // For a child whose output is to stand alone, while the console is suspended: the
  // terminal's normal screen, where the child writes, is cleared in the colours of the
  // DOS attribute `attr`, and those colours stay set for the child's output.
  // plain_normal_screen(), once the child has ended, gives that screen its plain
  // attributes back.
  virtual void clear_normal_screen(std::uint8_t attr) = 0;
  virtual void plain_normal_screen() = 0;
};

class Console {
 public:
  explicit Console(std::unique_ptr<ConsoleBackend> backend);
  ~Console();

  void goto_xy(int column, int row);
  void clear_screen();
  void clear_to_eol();
  void text_colour(int c);
  void text_background(int c);
  int where_x() const;
  int where_y() const;
  void write_text(const std::string& s);
  void write_line(const std::string& s);
  int read_key();
  std::string read_line();
  void set_cursor_shape(int start, int end);
  void sound(int hz);
  void no_sound();
  void delay(int ms);

  // Ends the program as Ctrl-Break does when one has arrived (see read_key).
  void check_break();

  void suspend();
  void resume();

  ScreenState& screen() { return screen_; }
  const ScreenState& screen() const { return screen_; }
  ConsoleBackend& backend() { return *backend_; }

 private:
  void put_char(std::uint8_t ch);
  void scroll_up();
  [[noreturn]] void do_break();

  std::unique_ptr<ConsoleBackend> backend_;
  ScreenState screen_;
  int pending_scan_ = -1;
  std::string previous_line_;
};

// The active console: set by tests (headless) or started on first use (terminal).
Console& console();
// Installs `c` as the active console (nullptr: back to the lazily started terminal).
void set_console(Console* c);
// True once a console is active (a terminal console has been started or one is set).
bool console_active();
// Restores the terminal if a terminal console was started (every way out calls it).
void shutdown_console();

// A program that must save its work when the terminal hangs up or it is told to end
// sets a handler. When one is set, SIGHUP and SIGTERM do not end the program at once:
// the pending or next key wait restores the terminal, calls `handler(signal)` (an
// ordinary call, outside signal context, so it may write files), and then the program
// ends with exit code 128 + signal through end_program. Without a handler the
// terminal is restored and the signal ends the program with its default action.
// Once one has been taken for the handler, further SIGHUPs and SIGTERMs are ignored (a
// closing terminal sends SIGHUP twice), so they cannot cut the handler short.
// nullptr removes the handler.
void set_hangup_handler(void (*handler)(int signal));
// The handler set, or nullptr (for tests: the programs only set it).
using HangupHandler = void (*)(int signal);
HangupHandler hangup_handler();

// The console operations as the programs name them.
void goto_xy(int column, int row);
void clear_screen();
void clear_to_eol();
void text_colour(int c);
void text_background(int c);
int where_x();
int where_y();
void write_text(const std::string& s);
void write_line(const std::string& s);
int read_key();
std::string read_line();
void set_cursor_shape(int start, int end);
void sound(int hz);
void no_sound();
void delay(int ms);

}  // namespace dos
