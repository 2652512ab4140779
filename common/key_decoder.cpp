// Key decoding. The byte side knows the sequences of xterm, its descendants (tmux,
// screen, VTE, konsole) and the Linux console; the ncurses side maps the keys that
// terminfo already decoded.
#include "key_decoder.h"

#include <curses.h>

#include <cstring>

#include "console.h"
#include "scan_codes.h"

namespace dos {

namespace {

using key::kEsc;

int ext(int scan) {
  return kExtendedKey + scan;
}

using namespace scan;

// The key of a final letter (CSI A, SS3 P ...), with `ctrl` for the Ctrl modifier.
int letter_key(char final, bool ctrl) {
  switch (final) {
    case 'A':
      return ext(kUp);
    case 'B':
      return ext(kDown);
    case 'C':
      return ext(ctrl ? kCtrlRight : kRight);
    case 'D':
      return ext(ctrl ? kCtrlLeft : kLeft);
    case 'H':
      return ext(ctrl ? kCtrlHome : kHome);
    case 'F':
      return ext(ctrl ? kCtrlEnd : kEnd);
    case 'P':
      return ext(kF1);
    case 'Q':
      return ext(kF1 + 1);
    case 'R':
      return ext(kF1 + 2);
    case 'S':
      return ext(kF1 + 3);
    default:
      return -1;
  }
}

// The key of CSI number ~ (with `ctrl` for the Ctrl modifier).
int tilde_key(int number, bool ctrl) {
  switch (number) {
    case 1:
    case 7:
      return ext(ctrl ? kCtrlHome : kHome);
    case 2:
      return ext(kIns);
    case 3:
      return ext(kDel);
    case 4:
    case 8:
      return ext(ctrl ? kCtrlEnd : kEnd);
    case 5:
      return ext(ctrl ? kCtrlPgUp : kPgUp);
    case 6:
      return ext(ctrl ? kCtrlPgDn : kPgDn);
    case 11:
      return ext(kF1);
    case 12:
      return ext(kF1 + 1);
    case 13:
      return ext(kF1 + 2);
    case 14:
      return ext(kF1 + 3);
    case 15:
      return ext(kF1 + 4);
    case 17:
      return ext(kF1 + 5);
    case 18:
      return ext(kF1 + 6);
    case 19:
      return ext(kF1 + 7);
    case 20:
      return ext(kF1 + 8);
    case 21:
      return ext(kF1 + 9);
    default:
      return -1;
  }
}

// The key of a finished sequence held[0..] (Esc included), -1 when it means nothing.
int sequence_key(const std::string& seq) {
  if (seq.size() < 3) return -1;
  char final = seq.back();
  if (seq[1] == 'O') return seq.size() == 3 ? letter_key(final, false) : -1;
  // CSI: Esc [ parameters final. The Linux console sends F1-F5 as Esc [ [ A..E.
  if (seq.size() == 4 && seq[2] == '[') {
    if (final >= 'A' && final <= 'E') return ext(kF1 + (final - 'A'));
    return -1;
  }
  int params[2] = {0, 0};
  int count = 0;
  bool digits = false;
  for (std::size_t i = 2; i + 1 < seq.size(); ++i) {
    char c = seq[i];
    if (c >= '0' && c <= '9') {
      if (count < 2) params[count] = params[count] * 10 + (c - '0');
      digits = true;
    } else if (c == ';') {
      ++count;
    } else {
      return -1;  // private or intermediate bytes: not a key of ours
    }
  }
  if (digits || count > 0) ++count;
  // The modifier parameter is 1 + (shift 1, alt 2, ctrl 4).
  bool ctrl = count >= 2 && ((params[1] - 1) & 4) != 0;
  if (final == '~') return count >= 1 ? tilde_key(params[0], ctrl) : -1;
  return letter_key(final, ctrl);
}

}  // namespace

int alt_scan_code(std::uint8_t ch) {
  static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int kFirst[] = {kAltQ, kAltA, kAltZ};
  if (ch >= 'A' && ch <= 'Z') ch = ch - 'A' + 'a';
  for (int r = 0; r < 3; ++r) {
    const char* p = std::strchr(kRows[r], ch);
    if (ch != 0 && p != nullptr) return kFirst[r] + static_cast<int>(p - kRows[r]);
  }
  if (ch >= '1' && ch <= '9') return kAlt1 + (ch - '1');
  if (ch == '0') return kAlt0;
  if (ch == '-') return kAltMinus;
  if (ch == '=') return kAltEquals;
  return 0;
}

void KeyDecoder::finish_sequence(std::vector<int>& out) {
  int key = sequence_key(held_);
  held_.clear();
  if (key >= 0) out.push_back(key);
}

void KeyDecoder::feed(std::uint8_t byte, std::vector<int>& out) {
  if (held_.empty()) {
    if (byte == kEsc) {
      held_.push_back(static_cast<char>(byte));
    } else if (byte == key::kDelete || byte == key::kBackspace) {
      out.push_back(key::kBackspace);  // Backspace, as DEL or as ^H
    } else if (byte != 0) {
      out.push_back(byte);
    }
    return;
  }
  if (held_.size() == 1) {
    if (byte == '[' || byte == 'O') {
      held_.push_back(static_cast<char>(byte));
      return;
    }
    held_.clear();
    if (byte == kEsc) {  // Esc, Esc: the first is a key of its own
      out.push_back(kEsc);
      held_.push_back(static_cast<char>(byte));
      return;
    }
    int scan = alt_scan_code(byte);
    if (scan != 0) {
      out.push_back(ext(scan));
    } else {
      // Alt with a key that has no scan code of its own: Esc, then the key.
      out.push_back(kEsc);
      feed(byte, out);
    }
    return;
  }
  held_.push_back(static_cast<char>(byte));
  if (held_[1] == 'O') {
    finish_sequence(out);
    return;
  }
  // CSI: parameter bytes 0x30-0x3F and intermediates 0x20-0x2F go on; a final byte
  // 0x40-0x7E ends it, except the "[" of the Linux console's Esc [ [ x.
  if (held_.size() == 3 && byte == '[') return;
  if (byte >= 0x40 && byte <= 0x7E) {
    finish_sequence(out);
  } else if (byte < 0x20 || byte > 0x7E || held_.size() > 16) {
    held_.clear();  // a broken sequence is dropped
  }
}

void KeyDecoder::expire(std::vector<int>& out) {
  if (held_.size() == 1) {
    out.push_back(kEsc);
  } else if (held_.size() == 2) {
    // Esc O and Esc [ that go no further were Alt-O and Alt-[.
    if (held_[1] == 'O') {
      out.push_back(ext(alt_scan_code('o')));
    } else {
      out.push_back(kEsc);
      out.push_back('[');
    }
  }
  held_.clear();
}

std::vector<int> KeyDecoder::decode(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<int> out;
  for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c), out);
  decoder.expire(out);
  return out;
}

int key_from_curses(int curses_key) {
  if (curses_key >= KEY_F(1) && curses_key <= KEY_F(10)) return ext(kF1 + curses_key - KEY_F(1));
  // Shift with a cursor or page key gives the key's own code, as on a PC keyboard (and
  // as sequence_key has it for the terminals whose terminfo lacks the shifted keys).
  switch (curses_key) {
    case KEY_UP:
    case KEY_SR:
      return ext(kUp);
    case KEY_DOWN:
    case KEY_SF:
      return ext(kDown);
    case KEY_LEFT:
    case KEY_SLEFT:
      return ext(kLeft);
    case KEY_RIGHT:
    case KEY_SRIGHT:
      return ext(kRight);
    case KEY_HOME:
    case KEY_SHOME:
      return ext(kHome);
    case KEY_END:
    case KEY_SEND:
      return ext(kEnd);
    case KEY_PPAGE:
    case KEY_SPREVIOUS:
      return ext(kPgUp);
    case KEY_NPAGE:
    case KEY_SNEXT:
      return ext(kPgDn);
    case KEY_IC:
    case KEY_SIC:
      return ext(kIns);
    case KEY_DC:
    case KEY_SDC:
      return ext(kDel);
    case KEY_BACKSPACE:
      return key::kBackspace;
    case KEY_ENTER:
      return key::kEnter;
    default:
      return -1;
  }
}

}  // namespace dos
