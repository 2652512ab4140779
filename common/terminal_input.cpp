// The key wait: what ncursesw reads, decoded to DOS key codes (key_decoder.h for the
// sequences it does not know), Ctrl-Break and end requests from the signals module,
// resizes redrawn, and a terminal that went away taken as a hangup.
#include <poll.h>

#include <csignal>
#include <vector>

#include "cp437.h"
#include "signals.h"
#include "terminal_backend.h"

namespace dos::terminal {

namespace {

constexpr wint_t kCtrlC = 3;

}  // namespace

bool TerminalBackend::break_pending() {
  return signals::break_pending();
}

bool TerminalBackend::input_gone() const {
  struct pollfd p = {fileno(in_), POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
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
    const int kind = wget_wch(stdscr, &ch);
    out.clear();
    decode(kind, ch, out);
    if (too_small_) continue;  // keys typed blind, on a screen too small, are dropped
    for (int key : out) deliver(key);
  }
}

// One result of wget_wch: the keys it completes go to `out`.
void TerminalBackend::decode(int kind, wint_t ch, std::vector<int>& out) {
  if (kind == ERR) {
    if (decoder_.pending()) decoder_.expire(out);
    if (input_gone()) ::raise(SIGHUP);  // the terminal went away without a signal
  } else if (kind == KEY_CODE_YES) {
    if (decoder_.pending()) decoder_.expire(out);
    const int code = static_cast<int>(ch);
    if (code == KEY_RESIZE) {
      shown_valid_ = false;
      too_small_ = false;
      clearok(curscr, TRUE);
      if (have_last_) present(last_);
    } else if (code >= kDefinedKeyBase && code < kDefinedKeyBase + kDefinedKeyCount) {
      out.push_back(kExtendedKey + kDefinedKeys[code - kDefinedKeyBase].scan);
    } else {
      const int key = key_from_curses(code);
      if (key >= 0) out.push_back(key);
    }
  } else if (ch == kCtrlC) {
    signals::note_break();  // Ctrl-C read as a character (the terminal's signal keys were off)
  } else if (ch < 0x80) {
    decoder_.feed(static_cast<std::uint8_t>(ch), out);
  } else if (auto code = cp437_from_unicode(static_cast<char32_t>(ch))) {
    decoder_.feed(*code, out);
  }
}

}  // namespace dos::terminal
