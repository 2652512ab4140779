// The terminal backend's class and what its source files share; internal to the
// terminal console (terminal_console.h is the public face). ncursesw does the
// terminal's capabilities, the optimised output and the terminfo key sequences; the
// backend keeps what the DOS screen needs on top of it:
//   terminal_setup.cpp   the terminal taken (modes, signals, capabilities) and given
//                        back, at the end, before a child and in an emergency
//   terminal_output.cpp  the cell buffer drawn: glyphs, colours, the cursor shape, the
//                        24-row view, and the normal screen prepared for a child
//   terminal_input.cpp   the key wait: keys decoded to DOS codes, Ctrl-Break, resizes
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

// Our headers come before curses.h and term.h: their macros (clear_screen, lines,
// columns and the other capability names) would rename what ours declare.
// clang-format off
#include "console.h"
#include "key_decoder.h"
#include "scan_codes.h"
#include "terminal_console.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <term.h>
// clang-format on

namespace dos::terminal {

// The options configure_terminal set.
const TerminalOptions& options();

// A terminfo string without its padding marks ("$<5>", "$<2*/>"): they are delays for
// tputs, never bytes for the terminal, and this code writes capabilities itself.
std::string without_padding(const char* capability);

// A terminfo string capability, nullptr when the terminal lacks it.
const char* capability(const char* name);

// On 24 rows a full-screen program's top row (never written but to park the cursor)
// is off the top. On the normal screen the output starts at row 1 (a usage screen, a
// help text), so there the bottom row is the one left out.
int hidden_top_rows();

// Key codes given to define_key for the sequences terminfo may lack.
constexpr int kDefinedKeyBase = KEY_MAX + 1;
struct DefinedKey {
  const char* sequence;
  int scan;
};
constexpr DefinedKey kDefinedKeys[] = {
    {"\033[5;5~", scan::kCtrlPgUp},  {"\033[6;5~", scan::kCtrlPgDn}, {"\033[1;5D", scan::kCtrlLeft},
    {"\033[1;5C", scan::kCtrlRight}, {"\033[1;5H", scan::kCtrlHome}, {"\033[1;5F", scan::kCtrlEnd},
};
constexpr int kDefinedKeyCount = static_cast<int>(sizeof kDefinedKeys / sizeof kDefinedKeys[0]);

enum class CursorStyle { kNone, kUnderline, kBlock };

class TerminalBackend : public ConsoleBackend {
 public:
  TerminalBackend() { start(); }
  ~TerminalBackend() override;

  void present(const ScreenState& screen) override;
  int wait_key() override;
  bool break_pending() override;
  void beep() override {
    ensure_active();
    ::beep();
  }
  // The terminal has no speaker of its own: tones are silent.
  void sound(int) override {}
  void no_sound() override {}
  void delay(int ms) override;
  void suspend() override;
  void resume() override;
  void clear_normal_screen(std::uint8_t attr) override;
  void plain_normal_screen() override;

 private:
  // terminal_setup.cpp
  void start();
  void set_modes();
  void find_cursor_style();
  void ensure_active();
  // terminal_output.cpp
  void draw_cell(int row, int column, const Cell& cell);
  attr_t cell_attributes(std::uint8_t attr, short& pair);
  short colour_pair(int fg, int bg);
  void set_cursor_style(CursorStyle style);
  void show_too_small();
  // A capability string, its padding left out.
  void write_raw(const char* bytes);
  void write_bytes(const std::string& bytes);
  // terminal_input.cpp
  void deliver(int key) { ready_.push_back(key); }
  bool input_gone() const;
  void decode(int kind, wint_t ch, std::vector<int>& out);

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

}  // namespace dos::terminal
