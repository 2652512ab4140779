#include "notice.h"

#include <gtest/gtest.h>

#include "editor.h"
#include "editor_test_support.h"

namespace editor {
namespace {

using testing::EditorTest;
using testing::repeat;

std::string padded(const std::string& text) {
  return text + repeat(' ', 80 - static_cast<int>(text.size()));
}

// Lone LFs, a BEL, a Backspace and a CR inside lines are the file's characters: the
// view draws their glyphs and nothing moves, rings or scrolls, so the load's notice
// stays on row 25 whatever the file holds.
TEST_F(EditorTest, TheLoadNoticeStandsOnRow25AfterAScreenOfControlBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::string row2;  // the first 6 cells of screen row 2
  };
  std::string lf_lines;
  for (int i = 0; i < 60; ++i) lf_lines += "x\n";
  const Case cases[] = {
      {"LfOnly", lf_lines, "x\nx\nx\n"},
      {"Controls", repeat('c', 80) + "\r\na\a\b\x0d\n", "cccccc"},
  };
  for (const Case& c : cases) {
    release_document();
    dos::testing::write_file("t.txt", c.text);
    const int beeps = con.backend().beeps;
    EXPECT_FALSE(edit("t.txt")) << c.name;
    EXPECT_EQ(con.row_text(25),
              padded("Loaded in part: the first save keeps the file as t.txt.bak"))
        << c.name;
    EXPECT_EQ(con.row_text(2).substr(0, 6), c.row2) << c.name;
    EXPECT_EQ(con.backend().beeps, beeps) << c.name;
    std::filesystem::remove("t.txt.bak");
  }
}

// A second notice of the start waits for the first key: one notice at a key wait.
TEST_F(EditorTest, ASecondNoticeFollowsAtTheNextKeyWait) {
  dos::testing::write_file("t.txt", repeat('L', 100) + "\r\n");
  start_editing("t.txt");
  post_notice("A second notice");
  EXPECT_FALSE(resume());
  EXPECT_EQ(con.row_text(25), padded("Loaded in part: the first save keeps the file as t.txt.bak"));
  const int column = con.screen().cursor_column;
  ext(dos::scan::kRight);
  EXPECT_FALSE(resume());
  EXPECT_EQ(con.row_text(25), padded("A second notice"));
  EXPECT_EQ(con.screen().cursor_column, column + 1);
  EXPECT_EQ(con.screen().cursor_row, 2);
  ext(dos::scan::kRight);
  EXPECT_FALSE(resume());
  EXPECT_EQ(con.row_text(25), padded("A second notice"));  // nothing more to show
}

}  // namespace
}  // namespace editor
