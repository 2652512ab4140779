// The terminal backend. ncursesw does the terminal's capabilities, the optimised
// output and the terminfo key sequences; this file keeps what the DOS screen needs on
// top: glyphs, colours, the cursor shape, the 80x24 view, Ctrl-Break and the signals.
#include "terminal_console.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <string>
#include <vector>

#include "cp437.h"
#include "dos_env.h"
#include "dos_error.h"
#include "key_decoder.h"
#include "line_console.h"
#include "signals.h"

namespace dos {

namespace {

TerminalOptions g_options;

// --- What the emergency restore may touch ----------------------------------------

volatile std::sig_atomic_t g_in_curses = 0;  // the terminal is in the program's mode
volatile std::sig_atomic_t g_restoring = 0;  // a handler is restoring already
int g_terminal_fd = -1;
struct termios g_saved_termios;
bool g_have_saved_termios = false;
// The bytes that give the terminal back: leave the alternate screen and the keypad
// mode, reset the cursor style, show the cursor, plain attributes. Built once at start.
char g_restore_bytes[256];
std::size_t g_restore_length = 0;

// The end callback of the terminal (signals.h): async-signal-safe, only write and
// tcsetattr.
void emergency_restore(int /*signal*/) {
  if (g_restoring || !g_in_curses) return;
  g_restoring = 1;
  if (g_terminal_fd >= 0) {
    std::size_t done = 0;
    while (done < g_restore_length) {
      ssize_t n = ::write(g_terminal_fd, g_restore_bytes + done, g_restore_length - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (g_have_saved_termios) ::tcsetattr(g_terminal_fd, TCSANOW, &g_saved_termios);
  }
  g_in_curses = 0;
}

// Ctrl-C for the key wait, end requests and crashes restore the terminal first.
void take_signals() {
  g_restoring = 0;
  signals::watch_break();
  signals::watch_ends();
  signals::add_end_callback(signals::EndStage::kRestoreTerminal, emergency_restore);
}

void give_signals_back() {
  signals::stop_watching();
  signals::remove_end_callback(emergency_restore);
}

// A terminfo string without its padding marks ("$<5>", "$<2*/>"): they are delays for
// tputs, never bytes for the terminal, and this code writes capabilities itself.
std::string without_padding(const char* capability) {
  std::string out;
  for (const char* p = capability; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* q = p + 2;
      while ((*q >= '0' && *q <= '9') || *q == '.' || *q == '*' || *q == '/') ++q;
      if (*q == '>' && q > p + 2) {
        p = q;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

void append_restore(const char* bytes) {
  if (bytes == nullptr || bytes == reinterpret_cast<const char*>(-1)) return;
  const std::string plain = without_padding(bytes);
  if (g_restore_length + plain.size() >= sizeof g_restore_bytes) return;
  std::memcpy(g_restore_bytes + g_restore_length, plain.data(), plain.size());
  g_restore_length += plain.size();
}

// A terminfo string capability, nullptr when the terminal lacks it.
const char* capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

// DOS colour number -> the terminal's colour number (the ANSI order differs).
constexpr short kAnsiColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Key codes given to define_key for the sequences terminfo may lack.
constexpr int kDefinedKeyBase = KEY_MAX + 1;
struct DefinedKey {
  const char* sequence;
  int scan;
};
constexpr DefinedKey kDefinedKeys[] = {
    {"\033[5;5~", 132}, {"\033[6;5~", 118}, {"\033[1;5D", 115},
    {"\033[1;5C", 116}, {"\033[1;5H", 119}, {"\033[1;5F", 117},
};

enum class CursorStyle { kNone, kUnderline, kBlock };

class TerminalBackend : public ConsoleBackend {
 public:
  TerminalBackend() { start(); }
  ~TerminalBackend() override {
    suspend();
    if (screen_ != nullptr) delscreen(screen_);
    if (in_ != nullptr && in_ != stdin) std::fclose(in_);
    if (out_ != nullptr && out_ != stdout) std::fclose(out_);
    give_signals_back();
    g_terminal_fd = -1;
  }

  void present(const ScreenState& screen) override;
  int wait_key() override;
  bool break_pending() override { return signals::break_pending(); }
  void beep() override {
    ensure_active();
    ::beep();
  }
  // The terminal has no speaker of its own: tones are silent.
  void sound(int) override {}
  void no_sound() override {}
  void delay(int ms) override {
    if (ms <= 0) return;
    std::fflush(out_);
    ::usleep(static_cast<useconds_t>(ms) * 1000);
  }
  void suspend() override;
  void resume() override;
  void clear_normal_screen(std::uint8_t attr) override;
  void plain_normal_screen() override;

 private:
  void start();
  void ensure_active();
  void draw_cell(int row, int column, const Cell& cell);
  attr_t cell_attributes(std::uint8_t attr, short& pair);
  short colour_pair(int fg, int bg);
  void set_cursor_style(CursorStyle style);
  void show_too_small();
  // A capability string, its padding left out.
  void write_raw(const char* bytes);
  void write_bytes(const std::string& bytes);
  void deliver(int key) { ready_.push_back(key); }
  bool input_gone() const {
    struct pollfd p = {fileno(in_), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  SCREEN* screen_ = nullptr;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  bool active_ = false;          // curses mode on
  bool resume_pending_ = false;  // resumed but not drawn yet
  bool shown_valid_ = false;
  ScreenState shown_;
  ScreenState last_;  // the screen of the last present, for repaints
  bool have_last_ = false;
  bool too_small_ = false;
  bool many_colours_ = false;
  bool colours_ = false;
  short pairs_[16 * 8] = {};
  short next_pair_ = 1;
  const char* cursor_style_cap_ = nullptr;  // Ss
  const char* cursor_reset_cap_ = nullptr;  // Se
  CursorStyle cursor_style_ = CursorStyle::kNone;
  KeyDecoder decoder_;
  std::deque<int> ready_;
};

// The name the program was started as, for its messages.
std::string program_name() {
  std::string path = param_str(0);
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) path.erase(0, slash + 1);
  return path.empty() ? std::string("this program") : path;
}

// True when the terminal description for TERM can address the cursor; an unknown
// description is left to newterm, which reports it.
bool addresses_cursor(int fd) {
  int error = 0;
  TERMINAL* saved = cur_term;
  if (setupterm(nullptr, fd, &error) != OK) {
    set_curterm(saved);
    return true;
  }
  const char* move = tigetstr(const_cast<char*>("cup"));
  const bool can = move != nullptr && move != reinterpret_cast<char*>(-1) && move[0] != '\0';
  del_curterm(cur_term);
  set_curterm(saved);
  return can;
}

void TerminalBackend::write_raw(const char* bytes) {
  if (bytes == nullptr) return;
  write_bytes(without_padding(bytes));
}

void TerminalBackend::write_bytes(const std::string& bytes) {
  std::fflush(out_);
  ssize_t unused = ::write(fileno(out_), bytes.data(), bytes.size());
  (void)unused;
}

void TerminalBackend::start() {
  // Wide glyphs need a UTF-8 locale; a C locale falls back to C.UTF-8.
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

  if (g_options.device != nullptr || g_options.tty_only || !isatty(STDIN_FILENO) ||
      !isatty(STDOUT_FILENO)) {
    const char* device = g_options.device != nullptr ? g_options.device : "/dev/tty";
    in_ = std::fopen(device, "r");
    out_ = std::fopen(device, "w");
    if (in_ == nullptr || out_ == nullptr) {
      std::cerr << program_name() << ": this program needs a terminal" << std::endl;
      if (in_ != nullptr) std::fclose(in_);
      if (out_ != nullptr) std::fclose(out_);
      in_ = out_ = nullptr;
      give_signals_back();
      end_program(1);
    }
  } else {
    in_ = stdin;
    out_ = stdout;
  }
  g_terminal_fd = fileno(out_);
  g_have_saved_termios = ::tcgetattr(fileno(in_), &g_saved_termios) == 0;

  // Our handlers go in before ncurses starts: it puts its own (which end the
  // program with exit status 1) only where it finds the default action.
  take_signals();

  // A full-screen program needs a terminal that can put the cursor anywhere; one that
  // cannot (TERM=dumb, a printing terminal) is refused before anything is drawn.
  const char* term_name = std::getenv("TERM") != nullptr ? std::getenv("TERM") : "";
  if (!addresses_cursor(fileno(out_))) {
    std::cerr << program_name() << ": the terminal \"" << term_name
              << "\" (TERM) cannot move the cursor; this program needs one that can" << std::endl;
    give_signals_back();
    end_program(1);
  }
  set_escdelay(30);
  screen_ = newterm(nullptr, out_, in_);
  if (screen_ == nullptr) {
    std::cerr << program_name() << ": unknown terminal type \"" << term_name << "\" (TERM)"
              << std::endl;
    give_signals_back();
    end_program(1);
  }
  set_term(screen_);
  std::string leave_alternate;
  if (!g_options.alternate_screen) {
    // ncurses has put its alternate screen switch into its output already, and sends
    // it again after every resume. There is no switch for it: its copies of the two
    // capabilities are emptied in place so nothing is sent for them from now on, and
    // the first switch is undone at once below.
    for (const char* name : {"smcup", "rmcup"}) {
      char* value = tigetstr(const_cast<char*>(name));
      if (value == nullptr || value == reinterpret_cast<char*>(-1)) continue;
      if (name[0] == 'r') leave_alternate = value;
      value[0] = '\0';
    }
  }
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);

  // Ctrl-C stays a signal (VINTR); the other special characters and flow control
  // are off, so Ctrl-S, Ctrl-Q, Ctrl-Z, Ctrl-V, Ctrl-O and Ctrl-\ arrive as keys.
  struct termios mode;
  if (::tcgetattr(fileno(in_), &mode) == 0) {
    mode.c_iflag &= ~(IXON | IXOFF | IXANY);
    mode.c_lflag &= ~IEXTEN;
    mode.c_lflag |= ISIG;
    mode.c_cc[VINTR] = 3;
    mode.c_cc[VQUIT] = _POSIX_VDISABLE;
    mode.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
    mode.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
    mode.c_cc[VLNEXT] = _POSIX_VDISABLE;
    mode.c_cc[VDISCARD] = _POSIX_VDISABLE;
    mode.c_cc[VSTART] = _POSIX_VDISABLE;
    mode.c_cc[VSTOP] = _POSIX_VDISABLE;
    ::tcsetattr(fileno(in_), TCSANOW, &mode);
    def_prog_mode();
  }

  colours_ = has_colors();
  if (colours_) {
    start_color();
    // Every pair is set explicitly; with the default colours known, ncurses does not
    // blank the bottom line at exit to reset its colours.
    use_default_colors();
    many_colours_ = COLORS >= 16;
  }
  if (!leave_alternate.empty()) {
    wnoutrefresh(stdscr);
    doupdate();
    write_raw(leave_alternate.c_str());
    clearok(curscr, TRUE);
  }
  for (int i = 0; i < static_cast<int>(sizeof kDefinedKeys / sizeof kDefinedKeys[0]); ++i)
    define_key(kDefinedKeys[i].sequence, kDefinedKeyBase + i);

  cursor_style_cap_ = capability("Ss");
  cursor_reset_cap_ = capability("Se");
  const char* term = std::getenv("TERM");
  if (cursor_style_cap_ == nullptr && term != nullptr && std::strncmp(term, "xterm", 5) == 0) {
    // xterm's terminfo entries leave the style out, though xterm and the terminals
    // that call themselves xterm (VTE, konsole, alacritty, kitty) all have it.
    cursor_style_cap_ = "\033[%p1%d q";
    cursor_reset_cap_ = "\033[0 q";
  }
  if (cursor_style_cap_ != nullptr && cursor_reset_cap_ == nullptr) cursor_reset_cap_ = "\033[0 q";

  g_restore_length = 0;
  if (g_options.alternate_screen) append_restore(capability("rmcup"));
  append_restore(capability("rmkx"));  // the cursor keys back in their normal mode
  append_restore(cursor_reset_cap_);
  append_restore(capability("cnorm"));
  append_restore(capability("sgr0"));

  active_ = true;
  g_in_curses = 1;
}

// While a child has the terminal, Ctrl-Z stops the child and us with it, and fg goes on
// with both. ncurses' own handler would take the terminal back into our mode (and onto
// the alternate screen) under the running child, so for that time the stop is the plain
// one (signals::plain_stop); an ignored stop (a caller's choice) stays ignored.
void TerminalBackend::ensure_active() {
  if (resume_pending_) {
    resume_pending_ = false;
    signals::own_stop_again();
    reset_prog_mode();
    clearok(curscr, TRUE);
    shown_valid_ = false;
    active_ = true;
    g_in_curses = 1;
  }
}

// On 24 rows a full-screen program's top row (never written but to park the cursor)
// is off the top. On the normal screen the output starts at row 1 (a usage screen, a
// help text), so there the bottom row is the one left out.
static int hidden_top_rows() {
  return LINES >= kScreenRows || !g_options.alternate_screen ? 0 : 1;
}

void TerminalBackend::suspend() {
  resume_pending_ = false;
  if (!active_) return;
  active_ = false;
  set_cursor_style(CursorStyle::kNone);
  curs_set(1);
  endwin();
  g_in_curses = 0;
  signals::plain_stop();
  if (!g_options.alternate_screen && have_last_ && too_small_) {
    // The terminal was too small to show the screen, so the resize message is all it
    // shows. What the program leaves on the normal screen (a help text, the usage
    // screen) must not be lost with it: it goes out as plain lines in its place.
    const char* clear = capability("clear");
    write_raw(clear != nullptr ? clear : "\r\n");
    write_bytes(screen_as_lines(last_));
  } else if (!g_options.alternate_screen && have_last_) {
    // On the normal screen the shell goes on below what the program wrote: the
    // cursor goes to the start of the line after the cursor's row.
    int row = last_.cursor_row - 1 - hidden_top_rows();
    if (row < 0) row = 0;
    if (row > LINES - 1) row = LINES - 1;
    const char* move = capability("cup");
    if (move != nullptr) write_raw(tiparm(move, row, 0));
    if (last_.cursor_column > 1) write_raw("\r\n");
  } else if (g_options.alternate_screen && have_last_ && !too_small_ &&
             capability("smcup") == nullptr) {
    // A terminal without an alternate screen (the Linux console, vt100) keeps the
    // program's screen, and endwin has put the cursor at its bottom-left: it goes back
    // where the program left it, where the shell's prompt is meant to follow.
    int row = last_.cursor_row - 1 - hidden_top_rows();
    if (row < 0) row = 0;
    if (row > LINES - 1) row = LINES - 1;
    const char* move = capability("cup");
    if (move != nullptr) write_raw(tiparm(move, row, last_.cursor_column - 1));
  }
  if (cursor_reset_cap_ != nullptr) write_raw(cursor_reset_cap_);
  std::fflush(out_);
}

void TerminalBackend::resume() {
  // The terminal is taken back at the next drawing or key wait, so a program that
  // ends after its child does not flash the alternate screen.
  signals::forget_break();
  if (!active_) resume_pending_ = true;
}

// A child writes on standard output: where that is a terminal, its normal screen is
// the one to prepare, and the bytes go there; to a file or a pipe nothing is sent.
static void write_for_child(const std::string& bytes) {
  if (::isatty(STDOUT_FILENO) != 1) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a terminal that takes nothing leaves the screen as it is
    done += static_cast<std::size_t>(n);
  }
}

// A terminfo capability, with its parameter where it takes one, as the bytes to write:
// its padding left out, empty when the terminal lacks it.
static std::string capability_bytes(const char* name) {
  const char* value = capability(name);
  return value != nullptr ? without_padding(value) : std::string();
}

static std::string capability_bytes(const char* name, int parameter) {
  const char* value = capability(name);
  return value != nullptr ? without_padding(tiparm(value, parameter)) : std::string();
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

int TerminalBackend::wait_key() {
  // A key read while suspended takes the terminal back first.
  if (!active_) resume_pending_ = true;
  ensure_active();
  std::vector<int> out;
  for (;;) {
    if (signals::take_break()) return kBreakKey;
    if (const int signal = signals::end_request(); signal != 0) return kSignalKey + signal;
    if (!ready_.empty()) {
      int key = ready_.front();
      ready_.pop_front();
      return key;
    }
    // ncurses has waited its Esc delay for the sequences it knows; bytes of a
    // sequence it did not know follow at once.
    wtimeout(stdscr, decoder_.pending() ? 15 : 50);
    wint_t ch = 0;
    int kind = wget_wch(stdscr, &ch);
    out.clear();
    if (kind == ERR) {
      if (decoder_.pending()) decoder_.expire(out);
      if (input_gone()) ::raise(SIGHUP);  // the terminal went away without a signal
    } else if (kind == KEY_CODE_YES) {
      if (decoder_.pending()) decoder_.expire(out);
      int code = static_cast<int>(ch);
      if (code == KEY_RESIZE) {
        shown_valid_ = false;
        too_small_ = false;
        clearok(curscr, TRUE);
        if (have_last_) present(last_);
      } else if (code >= kDefinedKeyBase &&
                 code < kDefinedKeyBase +
                            static_cast<int>(sizeof kDefinedKeys / sizeof kDefinedKeys[0])) {
        out.push_back(kExtendedKey + kDefinedKeys[code - kDefinedKeyBase].scan);
      } else {
        int key = key_from_curses(code);
        if (key >= 0) out.push_back(key);
      }
    } else if (ch == 3) {
      signals::note_break();  // Ctrl-C read as a character (the terminal's signal keys were off)
    } else if (ch < 0x80) {
      decoder_.feed(static_cast<std::uint8_t>(ch), out);
    } else if (auto code = cp437_from_unicode(static_cast<char32_t>(ch))) {
      decoder_.feed(*code, out);
    }
    if (too_small_) continue;  // keys typed blind, on a screen too small, are dropped
    for (int key : out) deliver(key);
  }
}

}  // namespace

void configure_terminal(const TerminalOptions& options) {
  g_options = options;
}

bool terminal_reachable() {
  if (g_options.device != nullptr) return true;
  if (!g_options.tty_only && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return true;
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::unique_ptr<ConsoleBackend> make_terminal_backend() {
  if (g_options.line_output) {
    // Standard output when it may carry the text; the terminal itself when standard
    // output is kept for something else, and standard error where there is none.
    if (!g_options.tty_only) return make_line_backend(stdout, false, STDIN_FILENO);
    if (std::FILE* tty = std::fopen("/dev/tty", "w")) return make_line_backend(tty, true, -1);
    return make_line_backend(stderr, false, -1);
  }
  return std::make_unique<TerminalBackend>();
}

}  // namespace dos
