#include "message_box.h"

#include <gtest/gtest.h>

#include "headless_console.h"

namespace editor {
namespace {

std::string cells(const dos::HeadlessConsole& con, int column, int row, int n) {
  return con.row_text(row).substr(static_cast<std::size_t>(column - 1),
                                  static_cast<std::size_t>(n));
}

std::string framed(int w, char left, char fill, char right) {
  return "   " + std::string(1, left) + std::string(static_cast<std::size_t>(w - 8), fill) +
         std::string(1, right) + "   ";
}

constexpr std::uint8_t kBox = 0x4f;     // white on red
constexpr std::uint8_t kShadow = 0x00;  // black on black

TEST(MessageBox, TheEditorsMessageAtItsPositions) {
  dos::HeadlessConsole con;
  con.keys("q");
  message_box("Editor", "Missing file name", "Start with one parameter!", "Exit");
  EXPECT_TRUE(con.backend().keys.empty());
  // The box covers columns 22 to 56 of rows 6 to 12.
  EXPECT_EQ(cells(con, 22, 6, 35), std::string(35, ' '));
  EXPECT_EQ(con.attr(22, 6), kBox);
  EXPECT_EQ(con.attr(56, 6), kBox);
  EXPECT_NE(con.attr(57, 6), kBox);  // the margin row has no shadow
  EXPECT_EQ(cells(con, 22, 7, 13), framed(35, '\xc9', '\xcd', '\xbb').substr(0, 13));
  EXPECT_EQ(cells(con, 35, 7, 8), " Editor ");
  EXPECT_EQ(cells(con, 43, 7, 14), std::string(10, '\xcd') + "\xbb   ");
  EXPECT_EQ(cells(con, 22, 8, 35), "   \xba     Missing file name     \xba   ");
  EXPECT_EQ(cells(con, 27, 8, 21), "    Missing file name");
  EXPECT_EQ(cells(con, 27, 9, 25), "Start with one parameter!");
  EXPECT_EQ(cells(con, 35, 10, 8), "[ Exit ]");
  EXPECT_EQ(con.attr(35, 10), 0x70);  // black on light grey
  EXPECT_EQ(con.attr(34, 10), kBox);
  EXPECT_EQ(cells(con, 22, 11, 35), framed(35, '\xc8', '\xcd', '\xbc'));
  EXPECT_EQ(cells(con, 22, 12, 35), std::string(35, ' '));
  // The shadow: columns 57 and 58 of rows 7 to 12, columns 24 to 58 of row 13.
  for (int row = 7; row <= 12; ++row) {
    EXPECT_EQ(con.attr(57, row), kShadow) << row;
    EXPECT_EQ(con.attr(58, row), kShadow) << row;
    EXPECT_NE(con.attr(59, row), kShadow) << row;
  }
  EXPECT_NE(con.attr(23, 13), kShadow);
  for (int col = 24; col <= 58; ++col) EXPECT_EQ(con.attr(col, 13), kShadow) << col;
  EXPECT_NE(con.attr(59, 13), kShadow);
  EXPECT_EQ(con.screen().cursor_column, 1);
  EXPECT_EQ(con.screen().cursor_row, 1);
  EXPECT_EQ(con.screen().attr, 0x70);  // the colours are not restored
}

TEST(MessageBox, EmptyTextsAndAnExtendedKey) {
  dos::HeadlessConsole con;
  con.extended(72);
  con.keys("z");
  message_box("", "abcd", "ab", "");
  // m = 4, w = 14, x = 33; the title "Warning" is cut to w - 12 = 2 characters.
  EXPECT_EQ(cells(con, 38, 7, 4), " Wa ");
  EXPECT_EQ(cells(con, 38, 8, 4), "abcd");
  EXPECT_EQ(cells(con, 38, 9, 3), " ab");
  // The button "OK" is shorter than m: column x + (4 + 6 - 2) div 2.
  EXPECT_EQ(cells(con, 37, 10, 6), "[ OK ]");
  EXPECT_EQ(con.backend().keys.size(), 1u);  // both codes of the extended key used up
}

TEST(MessageBox, LongLinesAndALongButton) {
  dos::HeadlessConsole con;
  con.keys("q");
  const std::string long_line(70, 'L');
  message_box("T", long_line, std::string(68, 'M'), std::string(70, 'B'));
  // Cut to 68: w = 78, x = 1; margin rows and the bottom shadow row are 77 cells wide.
  EXPECT_EQ(cells(con, 6, 8, 70), std::string(68, 'L') + " \xba");
  EXPECT_EQ(con.attr(1, 6), kBox);
  EXPECT_EQ(con.attr(77, 6), kBox);
  EXPECT_NE(con.attr(78, 6), kBox);
  EXPECT_EQ(con.attr(3, 13), kShadow);
  EXPECT_EQ(con.attr(79, 13), kShadow);
  EXPECT_NE(con.attr(80, 13), kShadow);
  // A button at least as long as the longer line starts at the box's left edge.
  EXPECT_EQ(cells(con, 1, 10, 4), "[ BB");
}

TEST(MessageBox, DrawBoxCutsTheTitle) {
  dos::HeadlessConsole con;
  set_box_colours(2, 3);
  draw_box(5, 3, 20, 5, "ABCDEFGHIJKLMNOP");  // w - 12 = 8 characters of the title
  EXPECT_EQ(cells(con, 10, 4, 10), " ABCDEFGH ");
  EXPECT_EQ(con.attr(5, 3), 0x32);
  EXPECT_EQ(cells(con, 5, 5, 20), "   \xba" + std::string(12, ' ') + "\xba   ");
  EXPECT_EQ(cells(con, 5, 7, 20), "   \xc8" + std::string(12, '\xcd') + "\xbc   ");
  EXPECT_EQ(con.attr(7, 9), kShadow);
  EXPECT_EQ(con.attr(26, 9), kShadow);
  EXPECT_EQ(con.screen().attr, 0x32);
}

}  // namespace
}  // namespace editor
