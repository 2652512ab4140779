/*
 * Plays scripted keys into the editor and checks the cursor, the first visible line and the screen
 * cells. Keys are queued first; edit_contents loads a text and runs them, and resume continues the
 * same session with the keys queued since, so later steps build on earlier positions. A '#' put on
 * the screen with mark shows whether a row was redrawn: it survives only where nothing was
 * painted.
 */
#include "screen_view.h"

#include <gtest/gtest.h>

#include "editor_test_support.h"

namespace editor {
namespace {

using namespace dos::scan;  // the extended keys by name

using testing::EditorTest;
using testing::repeat;

std::string text_row(const dos::HeadlessConsole& con, int row) {
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  std::string r = con.row_text(row);
  return r.substr(0, r.find_last_not_of(' ') + 1);
}

TEST_F(EditorTest, PgDnFromRow1MovesTwentyThreeLinesThenAPage) {
  ext(kPgDn);
  EXPECT_FALSE(edit_contents(numbered(100)));
  EXPECT_EQ(state.cursor_row, 23);
  EXPECT_EQ(state.top_line->str(), "2");
  EXPECT_EQ(state.current_line->str(), "24");
  EXPECT_EQ(text_row(con, 2), "2");
  EXPECT_EQ(text_row(con, 24), "24");
  ext(kPgDn);
  EXPECT_FALSE(resume());
  // From row 23 all 23 steps scroll: 2 + 23 = 25 and 24 + 23 = 47.
  EXPECT_EQ(state.top_line->str(), "25");
  EXPECT_EQ(state.current_line->str(), "47");
  // PgUp mirrors it: 22 steps reach text row 1, the 23rd scrolls back one line.
  ext(kPgUp);
  EXPECT_FALSE(resume());
  EXPECT_EQ(state.cursor_row, 1);
  EXPECT_EQ(state.top_line->str(), "24");
  ext(kPgUp);
  EXPECT_FALSE(resume());
  EXPECT_EQ(state.top_line->str(), "1");
  mark(40, 10);
  ext(kUp, 2);  // Up on the first line changes and draws nothing
  ext(kPgUp);
  EXPECT_FALSE(resume());
  EXPECT_EQ(state.top_line->str(), "1");
  EXPECT_EQ(state.cursor_row, 1);
  EXPECT_EQ(at(40, 10), '#');
}

TEST_F(EditorTest, DownOnTheLastLineDoesNothing) {
  ext(kDown, 5);
  EXPECT_FALSE(edit_contents("a\r\nb\r\n"));
  EXPECT_EQ(state.cursor_row, 2);
  EXPECT_EQ(state.current_line->str(), "b");
}

TEST_F(EditorTest, ColumnLimitsOfRightAndEnd) {
  const struct {
    std::string contents;
    int rights;
    bool end;
    int column;
  } cases[] = {
      {"abc\r\n", 100, false, 80},
      {repeat('z', 79) + "\r\n", 0, true, 80},
      {"\r\n", 5, true, 1},
      {"abc\r\n", 20, true, 4},  // End from behind the end comes back
  };
  for (const auto& c : cases) {
    // Each case loads its own text, so the document of the case before has to go first.
    release_document();
    ext(kRight, c.rights);
    if (c.end) ext(kEnd);
    EXPECT_FALSE(edit_contents(c.contents));
    EXPECT_EQ(state.cursor_column, c.column) << c.contents;
  }
}

TEST_F(EditorTest, TabStopsAndLeftAtColumn1) {
  EXPECT_FALSE(edit_contents("abc\r\n"));
  std::vector<int> visited;
  for (int i = 0; i < 13; ++i) {
    key(9);
    EXPECT_FALSE(resume());
    visited.push_back(state.cursor_column);
  }
  // Eleven Tabs lead from 1 to 78 (1 + 11 * 7); the last two change nothing.
  EXPECT_EQ(visited, (std::vector<int>{8, 15, 22, 29, 36, 43, 50, 57, 64, 71, 78, 78, 78}));
  // Tab only moves the cursor and puts no blanks into the line.
  EXPECT_EQ(lines(), std::vector<std::string>{"abc"});
  ext(kLeft, 5);
  key(9);  // from 73 on no Tab stop lies ahead
  EXPECT_FALSE(resume());
  EXPECT_EQ(state.cursor_column, 73);
  ext(kHome);
  ext(kLeft);
  EXPECT_FALSE(resume());
  EXPECT_EQ(state.cursor_column, 1);
}

TEST_F(EditorTest, CtrlPgDnEndsOnTheLastLineAsThePagesLeaveIt) {
  ext(kCtrlPgDn);
  EXPECT_FALSE(edit_contents(numbered(100)));
  EXPECT_EQ(state.current_line->str(), "100");
  EXPECT_EQ(state.top_line->str(), "78");
  EXPECT_EQ(state.cursor_row, 23);
  EXPECT_EQ(state.cursor_column, 4);
  ext(kCtrlPgUp);
  EXPECT_FALSE(resume());
  EXPECT_EQ(state.top_line, state.first_line);
  EXPECT_EQ(state.cursor_row, 1);
  EXPECT_EQ(state.cursor_column, 1);
  EXPECT_EQ(text_row(con, 2), "1");
}

TEST_F(EditorTest, MovesKeepTheColumnBeyondTheLineEnd) {
  ext(kEnd);
  ext(kDown);
  EXPECT_FALSE(edit_contents("abcdef\r\nx\r\n"));
  // End gives 6 + 1 = 7, and Down keeps that column although the next line holds one character.
  EXPECT_EQ(state.cursor_column, 7);
  EXPECT_EQ(state.cursor_row, 2);
}

TEST_F(EditorTest, TypingRedrawsOneRowAndEnterTheTextArea) {
  EXPECT_FALSE(edit_contents(numbered(30)));
  EXPECT_EQ(con.attr(1, 2), 0x1e);  // yellow on blue after a load
  mark(40, 3);
  mark(40, 24);
  con.keys("x");
  EXPECT_FALSE(resume());
  EXPECT_EQ(text_row(con, 2), "x1");
  EXPECT_EQ(at(40, 3), '#');
  EXPECT_EQ(at(40, 24), '#');
  // A move within the view draws nothing either.
  ext(kDown, 3);
  ext(kUp);
  EXPECT_FALSE(resume());
  EXPECT_EQ(at(40, 3), '#');
  // The cursor is on the line "3", screen row 4, at column 2, just behind its text. Enter
  // therefore leaves "3" whole, opens an empty line on row 5 and pushes "4" to row 6.
  key(13);
  EXPECT_FALSE(resume());
  EXPECT_EQ(at(40, 3), ' ');
  EXPECT_EQ(at(40, 24), ' ');
  EXPECT_EQ(text_row(con, 4), "3");
  EXPECT_EQ(text_row(con, 5), "");
  EXPECT_EQ(text_row(con, 6), "4");
}

TEST_F(EditorTest, RowsBelowTheLastLineAreBlankAfterADeletion) {
  EXPECT_FALSE(edit_contents(numbered(5)));
  mark(50, 12);
  EXPECT_EQ(text_row(con, 6), "5");
  // This key deletes the current line, the first one. Four lines remain on rows 2 to 5, so row 6,
  // which showed "5", and the marked row 12 must come out blank.
  key(25);
  EXPECT_FALSE(resume());
  EXPECT_EQ(text_row(con, 2), "2");
  EXPECT_EQ(text_row(con, 5), "5");
  for (int row = 6; row <= 24; ++row) EXPECT_EQ(text_row(con, row), "") << row;
}

TEST_F(EditorTest, ScrollingPastTheLastRowRedrawsTheView) {
  // One step more than the 22 that fit, so the window moves by a single line.
  ext(kDown, 23);
  EXPECT_FALSE(edit_contents(numbered(30)));
  EXPECT_EQ(state.cursor_row, 23);
  EXPECT_EQ(text_row(con, 2), "2");
  EXPECT_EQ(text_row(con, 24), "24");
}

TEST_F(EditorTest, StartBlanksRowsTwoToFifteenAndLeavesRowOne) {
  // Every row is filled beforehand, so a 'q' that is left shows a row the start did not touch: 1
  // and 25, just outside the text area.
  for (int row = 1; row <= 25; ++row) mark(10, row, 'q');
  key(27);
  EXPECT_TRUE(edit("none.txt"));
  EXPECT_EQ(at(10, 1), 'q');
  EXPECT_EQ(at(10, 2), ' ');
  EXPECT_EQ(at(10, 24), ' ');
  EXPECT_EQ(at(10, 25), 'q');
}

}  // namespace
}  // namespace editor
