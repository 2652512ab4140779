// The console over an in-memory screen for tests: keys scripted by the test, a
// virtual clock for delay, recorded beeps, tones, suspends and clears of the normal
// screen. Part of the tests' library (common_testing), never of a program.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "console.h"

namespace dos {

// Thrown when a program waits for a key and the script has none left.
struct KeysExhausted {};

class HeadlessBackend : public ConsoleBackend {
 public:
  void present(const ScreenState& screen) override;
  int wait_key() override;
  bool break_pending() override;
  void beep() override;
  void sound(int hz) override;
  void no_sound() override;
  void delay(int ms) override;
  void suspend() override;
  void resume() override;
  void clear_normal_screen(std::uint8_t attr) override;
  void plain_normal_screen() override;

  std::deque<int> keys;    // kExtendedKey + scan for extended keys
  bool break_now = false;  // a Ctrl-Break waiting to be seen
  int pending_signal = 0;  // SIGHUP/SIGTERM delivered at the next key wait
  long long clock_ms = 0;  // virtual time spent in delay
  int beeps = 0;
  int presents = 0;
  // With keep_shown set, `shown` is the screen as the terminal was last shown it (a
  // copy at every present, so off unless a test asks).
  bool keep_shown = false;
  ScreenState shown{};
  int suspends = 0;
  int normal_screen_clears = 0;
  std::uint8_t normal_screen_attr = 0;  // the colours of the last clear
  int normal_screen_plains = 0;
  int current_tone = 0;  // 0 when silent
  struct Tone {
    long long at_ms;
    int hz;  // 0 for no_sound
  };
  std::vector<Tone> tones;
};

// The characters of `row` (1 to 25) of a screen, as bytes.
std::string row_text(const ScreenState& screen, int row);

class HeadlessConsole {
 public:
  HeadlessConsole();   // becomes the active console
  ~HeadlessConsole();  // and gives the place back to the one active before

  Console& console() { return *console_; }
  HeadlessBackend& backend() { return *backend_; }

  // Scripting keys: characters as they are, extended keys by scan code.
  void keys(const std::string& chars);
  void key(int code);
  void extended(int scan);

  // Reading back: one row as 80 code-page-437 bytes, a cell, an attribute.
  std::string row_text(int row) const;
  Cell cell(int column, int row) const;
  std::uint8_t attr(int column, int row) const;
  const ScreenState& screen() const { return console_->screen(); }

 private:
  HeadlessBackend* backend_;
  std::unique_ptr<Console> console_;
  Console* previous_ = nullptr;
};

}  // namespace dos
