// The terminal taken and given back: the device, the modes, the signals, the
// capabilities the backend writes itself; suspend and resume around a child and at
// the end; and the emergency restore that a signal handler runs.
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "dos_env.h"
#include "dos_error.h"
#include "line_console.h"
#include "signals.h"
#include "terminal_backend.h"

namespace dos::terminal {

namespace {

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

void append_restore(const char* bytes) {
  if (bytes == nullptr || bytes == reinterpret_cast<const char*>(-1)) return;
  const std::string plain = without_padding(bytes);
  if (g_restore_length + plain.size() >= sizeof g_restore_bytes) return;
  std::memcpy(g_restore_bytes + g_restore_length, plain.data(), plain.size());
  g_restore_length += plain.size();
}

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

// The program cannot go on without its terminal: the message, and the end.
[[noreturn]] void refuse(const std::string& message) {
  std::cerr << program_name() << ": " << message << std::endl;
  give_signals_back();
  end_program(1);
}

}  // namespace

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

const char* capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

TerminalBackend::~TerminalBackend() {
  suspend();
  if (screen_ != nullptr) delscreen(screen_);
  if (in_ != nullptr && in_ != stdin) std::fclose(in_);
  if (out_ != nullptr && out_ != stdout) std::fclose(out_);
  give_signals_back();
  g_terminal_fd = -1;
}

void TerminalBackend::start() {
  // Wide glyphs need a UTF-8 locale; a C locale falls back to C.UTF-8.
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

  const TerminalOptions& opts = options();
  if (opts.device != nullptr || opts.tty_only || !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    const char* device = opts.device != nullptr ? opts.device : "/dev/tty";
    in_ = std::fopen(device, "r");
    out_ = std::fopen(device, "w");
    if (in_ == nullptr || out_ == nullptr) {
      if (in_ != nullptr) std::fclose(in_);
      if (out_ != nullptr) std::fclose(out_);
      in_ = out_ = nullptr;
      refuse("this program needs a terminal");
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
    refuse(std::string("the terminal \"") + term_name +
           "\" (TERM) cannot move the cursor; this program needs one that can");
  }
  set_escdelay(30);
  screen_ = newterm(nullptr, out_, in_);
  if (screen_ == nullptr) refuse(std::string("unknown terminal type \"") + term_name + "\" (TERM)");
  set_term(screen_);
  std::string leave_alternate;
  if (!opts.alternate_screen) {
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
  set_modes();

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
  for (int i = 0; i < kDefinedKeyCount; ++i)
    define_key(kDefinedKeys[i].sequence, kDefinedKeyBase + i);

  find_cursor_style();

  g_restore_length = 0;
  if (opts.alternate_screen) append_restore(capability("rmcup"));
  append_restore(capability("rmkx"));  // the cursor keys back in their normal mode
  append_restore(cursor_reset_cap_);
  append_restore(capability("cnorm"));
  append_restore(capability("sgr0"));

  active_ = true;
  g_in_curses = 1;
}

void TerminalBackend::set_modes() {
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
}

void TerminalBackend::find_cursor_style() {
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

void TerminalBackend::suspend() {
  resume_pending_ = false;
  if (!active_) return;
  active_ = false;
  set_cursor_style(CursorStyle::kNone);
  curs_set(1);
  endwin();
  g_in_curses = 0;
  signals::plain_stop();
  const bool alternate = options().alternate_screen;
  if (!alternate && have_last_ && too_small_) {
    // The terminal was too small to show the screen, so the resize message is all it
    // shows. What the program leaves on the normal screen (a help text, the usage
    // screen) must not be lost with it: it goes out as plain lines in its place.
    const char* clear = capability("clear");
    write_raw(clear != nullptr ? clear : "\r\n");
    write_bytes(screen_as_lines(last_));
  } else if (!alternate && have_last_) {
    // On the normal screen the shell goes on below what the program wrote: the
    // cursor goes to the start of the line after the cursor's row.
    int row = last_.cursor_row - 1 - hidden_top_rows();
    if (row < 0) row = 0;
    if (row > LINES - 1) row = LINES - 1;
    const char* move = capability("cup");
    if (move != nullptr) write_raw(tiparm(move, row, 0));
    if (last_.cursor_column > 1) write_raw("\r\n");
  } else if (alternate && have_last_ && !too_small_ && capability("smcup") == nullptr) {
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

}  // namespace dos::terminal
