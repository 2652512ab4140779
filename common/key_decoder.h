// Turns the bytes a terminal sends for a key press into DOS key codes: a character
// code 1..255, or kExtendedKey + scan code (console.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dos {

class KeyDecoder {
 public:
  // Takes one byte; the keys it completes are appended to `out`.
  void feed(std::uint8_t byte, std::vector<int>& out);
  // No further byte came within the Esc wait: a lone Esc is a key of its own, and an
  // unfinished sequence is given up.
  void expire(std::vector<int>& out);
  // True while bytes of an unfinished sequence are held.
  bool pending() const { return !held_.empty(); }

  // Decodes a whole byte string followed by a pause (for tests and tools).
  static std::vector<int> decode(const std::string& bytes);

 private:
  void finish_sequence(std::vector<int>& out);
  std::string held_;  // the bytes of the sequence so far, from its Esc
};

// The PC scan code of Alt with key `ch` (a letter, a digit, "-" or "="), 0 for none.
int alt_scan_code(std::uint8_t ch);

// The DOS key for an ncurses key code (KEY_UP ...), -1 for a key with no DOS code.
int key_from_curses(int curses_key);

}  // namespace dos
