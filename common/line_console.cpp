/*
 * Keeps the latest screen handed to present and turns it into UTF-8 text only at suspend, which
 * the destructor calls too. Sound, beep and the normal-screen calls do nothing, so only text and
 * line ends reach the output.
 */
#include "line_console.h"

#include <unistd.h>

#include "cp437.h"

namespace dos {

std::string screen_as_lines(const ScreenState& screen) {
  // A cursor past column 1 counts its row as begun, even a blank one. After "abc" CR LF it stands
  // in row 2, column 1, so only row 1 goes out.
  int last = screen.cursor_column > 1 ? screen.cursor_row : 0;
  for (int r = kScreenRows; r > last; --r) {
    bool blank = true;
    for (const Cell& cell : screen.cells[r - 1]) blank = blank && cell.ch == ' ';
    if (!blank) {
      last = r;
      break;
    }
  }
  std::string text;
  for (int r = 0; r < last; ++r) {
    int end = kScreenColumns;
    while (end > 0 && screen.cells[r][end - 1].ch == ' ') --end;
    for (int c = 0; c < end; ++c) {
      const char32_t g = cp437_glyph(screen.cells[r][c].ch);
      if (g < 0x80) {
        text += static_cast<char>(g);
      } else if (g < 0x800) {
        text += static_cast<char>(0xC0 | (g >> 6));
        text += static_cast<char>(0x80 | (g & 0x3F));
      } else {
        // Three bytes reach up to U+FFFF, which is enough for code page 437: U+2554 becomes E2 95
        // 94.
        text += static_cast<char>(0xE0 | (g >> 12));
        text += static_cast<char>(0x80 | ((g >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (g & 0x3F));
      }
    }
    text += "\r\n";
  }
  return text;
}

namespace {

class LineBackend : public ConsoleBackend {
 public:
  LineBackend(std::FILE* out, bool close_out, int in) : out_(out), close_out_(close_out), in_(in) {}
  ~LineBackend() override {
    // This must come before the close, as it still writes to out_. Called from the destructor, it
    // is this class's own suspend that runs.
    suspend();
    if (close_out_) std::fclose(out_);
  }

  void present(const ScreenState& screen) override { last_ = screen; }
  int wait_key() override {
    unsigned char byte = 0;
    // End of input and a read error count as Break too, so a program waiting for a key does not
    // spin on an input that has run dry.
    if (in_ < 0 || ::read(in_, &byte, 1) != 1) return kBreakKey;
    return byte;
  }
  bool break_pending() override { return false; }
  void beep() override {}
  void sound(int) override {}
  void no_sound() override {}
  void delay(int ms) override {
    if (ms > 0) ::usleep(static_cast<useconds_t>(ms) * 1000);
  }
  // The lines go out when the program is done with them; a screen already written is
  // not written again.
  void suspend() override {
    if (written_valid_ && same_cells(last_, written_)) return;
    written_ = last_;
    written_valid_ = true;
    const std::string text = screen_as_lines(last_);
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
  }
  void resume() override {}
  // Lines only, never a control sequence: what went out stays where it went (the
  // scrollback, a pipe), and a child's output follows it.
  void clear_normal_screen(std::uint8_t) override {}
  void plain_normal_screen() override {}

 private:
  std::FILE* out_;
  bool close_out_;
  int in_;
  static bool same_cells(const ScreenState& a, const ScreenState& b) {
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) {
        if (!(a.cells[r][c] == b.cells[r][c])) return false;
      }
    }
    return a.cursor_row == b.cursor_row && a.cursor_column == b.cursor_column;
  }

  ScreenState last_;
  ScreenState written_;
  // False until the first suspend, so that the initial written_ is not taken for a screen that
  // already went out.
  bool written_valid_ = false;
};

}  // namespace

std::unique_ptr<ConsoleBackend> make_line_backend(std::FILE* out, bool close_out, int in) {
  return std::make_unique<LineBackend>(out, close_out, in);
}

}  // namespace dos
