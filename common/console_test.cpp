/*
 * Checks screen output, key reading, line editing, break, hangup and delays without a real
 * terminal. The fixture gives a test a fresh HeadlessConsole, the test drives it through the free
 * functions, which act on the active console, and then reads cells, attributes and recorded
 * backend calls back from it. Keys, a break or a signal must be set up before the call that meets
 * them, because a key read with nothing queued throws instead of waiting. The end of the program
 * arrives as a ProgramExit exception, so a test can catch it and still inspect the screen.
 */
#include "console.h"

#include <gtest/gtest.h>

#include <csignal>

#include "dos_error.h"
#include "headless_console.h"

namespace dos {
namespace {

// A row of blanks gives an empty string: find_last_not_of returns npos, and adding 1 wraps it to
// 0.
std::string trimmed(const std::string& row) {
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

class ConsoleTest : public ::testing::Test {
 protected:
  HeadlessConsole hc;
  // Only trailing spaces are dropped, so leading blanks still show the column where text begins.
  std::string row(int r) const { return trimmed(hc.row_text(r)); }
};

TEST_F(ConsoleTest, StartsLightGreyOnBlackAndClears) {
  EXPECT_EQ(hc.screen().attr, 0x07);
  EXPECT_EQ(hc.attr(40, 12), 0x07);
  text_background(1);
  write_text("xyz");
  clear_screen();
  EXPECT_EQ(where_x(), 1);
  EXPECT_EQ(where_y(), 1);
  // Clearing fills with the current attribute, not the default one: background 1 over colour 7 is
  // 0x17.
  EXPECT_EQ(hc.cell(1, 1), (Cell{' ', 0x17}));
  EXPECT_EQ(hc.cell(80, 25), (Cell{' ', 0x17}));
}

TEST_F(ConsoleTest, ControlCodesAndGlyphs) {
  goto_xy(5, 3);
  // From column 5, ABCD fills columns 5 to 8, CR goes back to column 1 for the x, and LF drops to
  // row 4 at column 2. There z replaces y, which leaves the cursor at column 3; the bell code
  // moves nothing.
  write_text("ABCD\rx\ny\bz\x07");
  EXPECT_EQ(row(3), "x   ABCD");
  EXPECT_EQ(row(4), " z");  // LF keeps the column; BS went back over the y
  EXPECT_EQ(hc.backend().beeps, 1);
  EXPECT_EQ(where_x(), 3);
  EXPECT_EQ(where_y(), 4);
  goto_xy(1, 5);
  write_text("\b");  // BS at column 1 stays there
  EXPECT_EQ(where_x(), 1);
  // The explicit length 5 is needed because the text begins with a NUL, which would otherwise end
  // it at once.
  write_text(std::string("\x00\x01\x1b\x7f\xff", 5));  // everything else is a glyph
  EXPECT_EQ(hc.row_text(5).substr(0, 5), std::string("\x00\x01\x1b\x7f\xff", 5));
}

TEST_F(ConsoleTest, WrapsAtTheRightEdgeAndScrollsPastRow25) {
  goto_xy(79, 1);
  write_text("abc");
  EXPECT_EQ(hc.cell(79, 1).ch, 'a');
  EXPECT_EQ(hc.cell(80, 1).ch, 'b');
  EXPECT_EQ(hc.cell(1, 2).ch, 'c');

  goto_xy(1, 24);
  write_text("row24");
  goto_xy(1, 25);
  write_text("row25");
  text_background(4);
  write_line("");          // CR LF on row 25 scrolls
  // The c had wrapped onto row 2, so a scroll by one row brings it to row 1.
  EXPECT_EQ(row(1), "c");  // row 1 went off the top
  EXPECT_EQ(row(23), "row24");
  EXPECT_EQ(row(24), "row25");
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(hc.attr(1, 25), 0x47);  // the new row takes the current attribute
  EXPECT_EQ(hc.attr(1, 24), 0x07);
  EXPECT_EQ(where_y(), 25);
  EXPECT_EQ(where_x(), 1);

  // Writing the last cell of the screen moves on to a new bottom row at once.
  goto_xy(80, 25);
  write_text("Z");
  EXPECT_EQ(hc.cell(80, 24).ch, 'Z');
  EXPECT_EQ(where_x(), 1);
  EXPECT_EQ(where_y(), 25);
}

TEST_F(ConsoleTest, GotoOffScreenIsIgnoredAndClearToEolKeepsTheCursor) {
  goto_xy(10, 5);
  // One step outside each edge: columns 0 and 81, rows 0 and 26. Such a call changes neither
  // coordinate.
  for (auto [c, r] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}}) goto_xy(c, r);
  EXPECT_EQ(where_x(), 10);
  EXPECT_EQ(where_y(), 5);
  goto_xy(1, 5);
  // Filling all 80 columns wraps the cursor to row 6, so it has to be put back on row 5 before the
  // clear.
  write_text(std::string(80, 'x'));
  goto_xy(10, 5);
  text_background(2);
  clear_to_eol();
  EXPECT_EQ(row(5), std::string(9, 'x'));
  EXPECT_EQ(hc.attr(10, 5), 0x27);
  EXPECT_EQ(hc.attr(80, 5), 0x27);
  EXPECT_EQ(hc.attr(9, 5), 0x07);
  EXPECT_EQ(where_x(), 10);
}

TEST_F(ConsoleTest, ColoursAndBlink) {
  struct Step {
    bool background;
    int c;
    std::uint8_t attr;
  };
  // The steps build on each other, starting from 0x07, so their order matters. The low four bits
  // are the colour, the next three the background and the top bit blink: colour 30 on background 1
  // is 0x80 + 0x10 + 0x0E = 0x9E.
  const Step steps[] = {
      {false, 14, 0x0E}, {true, 1, 0x1E},  // yellow on blue
      {false, 30, 0x9E},                   // > 15: 30 & 15 = 14 and blink
      {true, 12, 0xCE},                    // background 12 & 7 = 4, blink kept
      {false, 15, 0x4F},                   // <= 15 clears blink
      {false, 16, 0xC0}, {true, 0, 0x80},
  };
  for (const Step& s : steps) {
    if (s.background)
      text_background(s.c);
    else
      text_colour(s.c);
    EXPECT_EQ(hc.screen().attr, s.attr) << (s.background ? "background " : "colour ") << s.c;
  }
  write_text("q");
  EXPECT_EQ(hc.attr(1, 1), 0x80);
}

TEST_F(ConsoleTest, ReadKeyGivesZeroThenTheScanCode) {
  hc.key('a');
  hc.extended(72);
  hc.key(27);
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(read_key(), 0);
  EXPECT_EQ(read_key(), 72);
  EXPECT_EQ(read_key(), 27);
  EXPECT_THROW(read_key(), KeysExhausted);
  // Five reads need only four waits, because the scan code 72 is handed over from the extended key
  // already taken. The read that runs out of keys counts as a wait too.
  EXPECT_GE(hc.backend().presents, 4);  // the screen is shown before every wait
}

TEST_F(ConsoleTest, ReadLineEditing) {
  struct Case {
    const char* name;
    std::string previous;  // a line read before, "" for none
    std::vector<int> keys;
    std::string line;
    std::string echo;  // row 1 afterwards
  };
  // Turns each character of the string into one key code; cat joins such lists so that an extended
  // key can stand between them.
  auto k = [](const std::string& s) {
    std::vector<int> v(s.begin(), s.end());
    return v;
  };
  auto cat = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Some key strings are split in two because a hex escape takes in every hex digit after it:
  // "\x13d" would be a single character. Ctrl-D and Ctrl-F copy from the previous line at the
  // current length, so after "ab" two Ctrl-D on "hello" add its third and fourth letters, giving
  // "abll". Scan code 75 is the letter K.
  const Case cases[] = {
      {"plain", "", k("hello\r"), "hello", "hello"},
      {"backspace and ctrl-s", "",
       k("abc\b\x13"
         "d\r"),
       "ad", "ad"},
      {"backspace on empty", "", k("\b\bx\r"), "x", "x"},
      {"esc and ctrl-a clear", "",
       k("abc\x1b"
         "de\x01"
         "f\r"),
       "f", "f"},
      {"controls ignored", "", k("a\x1a\x02\x7\tb\r"), "ab", "ab"},
      {"ctrl-d one of the previous", "hello", k("\x04\x04\r"), "he", "he"},
      {"ctrl-d at the same position", "hello", k("ab\x04\x04\r"), "abll", "abll"},
      {"ctrl-f the rest", "hello", k("J\x06\r"), "Jello", "Jello"},
      {"ctrl-f past the end", "hi", k("long\x06\x04\r"), "long", "long"},
      {"extended key enters its scan code", "", cat(cat(k("a"), {kExtendedKey + 75}), k("b\r")),
       "aKb", "aKb"},
      {"high codes stored", "", k("\x82\xff\r"), "\x82\xff", "\x82\xff"},
  };
  for (const Case& c : cases) {
    // A new console for each case keeps the previous line of one case from reaching the next.
    HeadlessConsole local;
    if (!c.previous.empty()) {
      // The previous line is entered through read_line itself, and the screen is then cleared so
      // that the echo under test starts on row 1.
      local.keys(c.previous + "\r");
      read_line();
      clear_screen();
    }
    for (int key : c.keys) local.key(key);
    EXPECT_EQ(read_line(), c.line) << c.name;
    EXPECT_EQ(trimmed(local.row_text(1)), c.echo) << c.name;
    EXPECT_EQ(where_y(), 2) << c.name;  // Enter wrote CR LF
    EXPECT_EQ(where_x(), 1) << c.name;
  }
}

TEST_F(ConsoleTest, ReadLineKeeps126CharactersAndScrollsOnRow25) {
  goto_xy(1, 25);
  // Of the 130 x only 126 are kept. Backspace makes that 125, y fills the last place and z is
  // dropped.
  hc.keys(std::string(130, 'x') + "\b" + "yz\r");
  std::string line = read_line();
  EXPECT_EQ(line, std::string(125, 'x') + "y");
  EXPECT_EQ(where_y(), 25);
  EXPECT_EQ(row(25), "");
  // The echo scrolls twice, once when the first 80 characters fill row 25 and once at Enter, so
  // the line ends up on rows 23 and 24.
  EXPECT_EQ(row(23), std::string(80, 'x'));
  EXPECT_EQ(row(24), std::string(45, 'x') + "y");  // 126 = 80 + 46
}

TEST_F(ConsoleTest, BreakAtAWriteShowsCaretCAndEnds255) {
  goto_xy(3, 7);
  // Set after goto_xy, so that the write is the call that meets the break. None of its text
  // appears, only ^C at the cursor, followed by a new line.
  hc.backend().break_now = true;
  try {
    write_text("never");
    FAIL() << "no exit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 255);
  }
  EXPECT_EQ(row(7), "  ^C");
  EXPECT_EQ(where_y(), 8);
  EXPECT_EQ(where_x(), 1);
}

TEST_F(ConsoleTest, BreakAtAKeyRead) {
  hc.key('a');
  hc.backend().break_now = true;
  EXPECT_THROW(
      {
        try {
          read_key();
        } catch (const ProgramExit& e) {
          EXPECT_EQ(e.code, 255);
          // The exit code is checked inside, then the exception is passed on so that EXPECT_THROW
          // sees it.
          throw;
        }
      },
      ProgramExit);
  EXPECT_EQ(row(1), "^C");
  EXPECT_EQ(hc.backend().keys.size(), 1u);  // the key was not taken
}

// The handler is a plain function pointer and can carry no state, so it leaves the signal number
// in a global.
int g_handled_signal = 0;
void record_signal(int s) {
  g_handled_signal = s;
}

TEST_F(ConsoleTest, HangupCallsTheHandlerThenEnds) {
  for (int sig : {SIGHUP, SIGTERM}) {
    g_handled_signal = 0;
    set_hangup_handler(&record_signal);
    // The next key read finds this signal in place of a key. The exit code is 128 plus its number,
    // so SIGHUP (1) gives 129 and SIGTERM (15) gives 143.
    hc.backend().pending_signal = sig;
    try {
      read_key();
      FAIL() << "no exit";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, 128 + sig);
    }
    EXPECT_EQ(g_handled_signal, sig);
  }
  // The handler belongs to the process, not to the fixture, and would stay set for later tests.
  set_hangup_handler(nullptr);
}

TEST_F(ConsoleTest, DelayIsVirtualAndSoundsAreRecorded) {
  sound(440);
  delay(100);
  no_sound();
  delay(50);
  // The delays only advance the backend's clock, 100 + 50. Switching the tone off is recorded as
  // an entry of its own, at 100 ms.
  EXPECT_EQ(hc.backend().clock_ms, 150);
  EXPECT_EQ(hc.backend().current_tone, 0);
  ASSERT_EQ(hc.backend().tones.size(), 2u);
  EXPECT_EQ(hc.backend().tones[0].hz, 440);
  EXPECT_EQ(hc.backend().tones[1].at_ms, 100);
  // 32 is 0x20, the bit of the start line that hides the cursor.
  set_cursor_shape(32, 7);
  EXPECT_TRUE(hc.screen().cursor_hidden());
  set_cursor_shape(0, 7);
  EXPECT_FALSE(hc.screen().cursor_hidden());
  EXPECT_EQ(hc.screen().cursor_start, 0);
}

}  // namespace
}  // namespace dos
