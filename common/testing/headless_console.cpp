// The in-memory console of the tests.
#include "headless_console.h"

namespace dos {

void HeadlessBackend::present(const ScreenState& screen) {
  ++presents;
  if (keep_shown) shown = screen;
}

// Rows count from 1, so row 1 reads cells[0]; row 0 would index before the array.
std::string row_text(const ScreenState& screen, int row) {
  std::string text;
  for (const Cell& cell : screen.cells[row - 1]) text.push_back(static_cast<char>(cell.ch));
  return text;
}

int HeadlessBackend::wait_key() {
  // A signal goes before a break, and a break before scripted keys; each is cleared as it is
  // returned, and the queued keys stay for later calls.
  if (pending_signal != 0) {
    int signal = pending_signal;
    pending_signal = 0;
    return kSignalKey + signal;
  }
  if (break_now) {
    break_now = false;
    return kBreakKey;
  }
  if (keys.empty()) throw KeysExhausted{};
  int key = keys.front();
  keys.pop_front();
  return key;
}

bool HeadlessBackend::break_pending() {
  // Only looks: the flag stays set until wait_key returns the break.
  return break_now;
}

void HeadlessBackend::beep() {
  ++beeps;
}

void HeadlessBackend::sound(int hz) {
  current_tone = hz;
  // Stamped with virtual time: from clock 0, sound(440), delay(100), no_sound() records {0, 440}
  // and {100, 0}.
  tones.push_back({clock_ms, hz});
}

void HeadlessBackend::no_sound() {
  current_tone = 0;
  tones.push_back({clock_ms, 0});
}

void HeadlessBackend::delay(int ms) {
  if (ms > 0) clock_ms += ms;
}

void HeadlessBackend::suspend() {
  ++suspends;
}

void HeadlessBackend::resume() {}

void HeadlessBackend::clear_normal_screen(std::uint8_t attr) {
  ++normal_screen_clears;
  normal_screen_attr = attr;
}

void HeadlessBackend::plain_normal_screen() {
  ++normal_screen_plains;
}

HeadlessConsole::HeadlessConsole() {
  auto backend = std::make_unique<HeadlessBackend>();
  // The pointer is taken before the move empties `backend`; console_ then owns the object.
  backend_ = backend.get();
  console_ = std::make_unique<Console>(std::move(backend));
  // Must be read before set_console replaces the active console; previous_ stays null when there
  // was none.
  if (console_active()) previous_ = &dos::console();
  set_console(console_.get());
}

HeadlessConsole::~HeadlessConsole() {
  set_console(previous_);
}

void HeadlessConsole::keys(const std::string& chars) {
  // Without the cast, byte 0x82 could become -126 where char is signed, not 130.
  for (char ch : chars) backend_->keys.push_back(static_cast<unsigned char>(ch));
}

void HeadlessConsole::key(int code) {
  backend_->keys.push_back(code);
}

void HeadlessConsole::extended(int scan) {
  backend_->keys.push_back(kExtendedKey + scan);
}

std::string HeadlessConsole::row_text(int row) const {
  return dos::row_text(screen(), row);
}

Cell HeadlessConsole::cell(int column, int row) const {
  return screen().cells[row - 1][column - 1];
}

std::uint8_t HeadlessConsole::attr(int column, int row) const {
  return cell(column, row).attr;
}

}  // namespace dos
