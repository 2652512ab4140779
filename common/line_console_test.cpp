/*
 * Drives the backend through a Console and reads back what reached a temporary file. The checks
 * cover the text of the rows, the moment it is written, and that a second suspend or a cleared
 * screen adds nothing.
 */
#include "line_console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console.h"

namespace dos {
namespace {

std::string contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  // Reading up to end of file matters: after it the stream may be written again without another
  // seek, and new output lands behind the text already there.
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(ScreenAsLines, RowsUpToTheLastWrittenOneTrimmedAndInUtf8) {
  struct Case {
    const char* what;
    std::string written;  // through write_text on a fresh console
    std::string lines;
  };
  const Case cases[] = {
      {"nothing written", "", ""},
      {"one full line", "abc\r\n", "abc\r\n"},
      {"output stopped mid-row", "abc\r\nde", "abc\r\nde\r\n"},
      {"blank rows kept between", "a\r\n\r\n\r\nb\r\n", "a\r\n\r\n\r\nb\r\n"},
      {"trailing blanks dropped", "a   \r\n", "a\r\n"},
      {"glyphs of code page 437", "\xC9\xCD\xBB \x01\x03\x82\r\n", "╔═╗ ☺♥é\r\n"},
  };
  for (const Case& c : cases) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
      // close_out is false because the file is still read after the console is gone.
      Console con(make_line_backend(out, false, -1));
      con.write_text(c.written);
      EXPECT_EQ(screen_as_lines(con.screen()), c.lines) << c.what;
      con.suspend();  // as at the program's end
    }
    // The backend's destructor has suspended once more by now; lines written a second time would
    // show up here.
    EXPECT_EQ(contents(out), c.lines) << c.what << ": written at the end";
    std::fclose(out);
  }
}

TEST(LineBackend, WritesTheLinesOnceAndNothingBeforeTheEnd) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    Console con(make_line_backend(out, false, -1));
    con.write_line("first");
    con.delay(0);  // a pause shows the screen on a terminal; here nothing goes out yet
    EXPECT_EQ(contents(out), "");
    con.write_line("second");
    // Suspend writes the whole screen, so "first" and "second" go out together.
    con.suspend();
    con.suspend();  // the same screen again: not repeated
    EXPECT_EQ(contents(out), "first\r\nsecond\r\n");
  }
  EXPECT_EQ(contents(out), "first\r\nsecond\r\n");
  std::fclose(out);
}

TEST(LineBackend, AChildsScreenGetsNoControlSequences) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    Console con(make_line_backend(out, false, -1));
    con.write_line("the help");
    con.suspend();
    con.backend().clear_normal_screen(0x0F);
    con.backend().plain_normal_screen();
    EXPECT_EQ(contents(out), "the help\r\n");  // the lines stay as they went out
  }
  EXPECT_EQ(contents(out), "the help\r\n");
  std::fclose(out);
}

}  // namespace
}  // namespace dos
