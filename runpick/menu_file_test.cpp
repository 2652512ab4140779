#include "menu_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace runpick {
namespace {

using Lines = std::vector<std::string>;

TEST(ClassifyLineTest, ByTheFirstCharacter) {
  EXPECT_EQ(classify_line(""), LineKind::kEmpty);
  EXPECT_EQ(classify_line("; note"), LineKind::kComment);
  EXPECT_EQ(classify_line(" cmd"), LineKind::kBody);
  EXPECT_EQ(classify_line("\tcmd"), LineKind::kBody);
  EXPECT_EQ(classify_line("F1: Editor"), LineKind::kTitle);
  EXPECT_EQ(classify_line("!"), LineKind::kTitle);
}

TEST(ReadEntriesTest, TitleLinesInFileOrder) {
  dos::testing::ScopedTempDir dir;
  const std::string long_title = "L" + std::string(299, 'x');
  struct Case {
    std::string contents;
    Lines entries;
  } cases[] = {
      {"; menu\r\n\r\nA: First\r\n  cmd\r\n\tcmd2\r\nB: Second\r\n  cmd\r\n",
       {"A: First", "B: Second"}},
      // A final line without a line end counts.
      {"One\r\nTwo", {"One", "Two"}},
      // Longer than 255: the first 255 characters.
      {long_title + "\r\n  cmd\r\n", {long_title.substr(0, 255)}},
      // A lone LF ends a line as well; Ctrl-Z ends the file.
      {"X\nY\r\nZ\r\n\x1aW\r\n", {"X", "Y", "Z"}},
      // A menu written with a Linux editor: LF line ends only.
      {"; tools\nE: Edit\n    editor !.!\n\nT: Two\n\tcmd\n", {"E: Edit", "T: Two"}},
      {"A\nB", {"A", "B"}},
      // Each line of an LF menu keeps its first 255 characters.
      {"; x\n" + long_title + "\nShort\n", {long_title.substr(0, 255), "Short"}},
      // Comments, empty lines and body lines only: no entries.
      {"; a\r\n\r\n  cmd\r\n\t\r\n", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    dos::testing::write_file("VC.MNU", c.contents);
    EXPECT_EQ(read_entries("VC.MNU"), c.entries) << c.contents;
  }
}

TEST(ReadEntriesTest, KeepsEveryEntryAndFindsNamesIgnoringCase) {
  dos::testing::ScopedTempDir dir;
  std::string contents;
  Lines expected;
  for (int i = 1; i <= 150; ++i) {
    expected.push_back("Entry " + std::to_string(i));
    contents += expected.back() + "\r\n  echo " + std::to_string(i) + "\r\n";
  }
  dos::testing::write_file("nc.mnu", contents);
  EXPECT_EQ(read_entries("NC.MNU"), expected);
  EXPECT_TRUE(read_entries("MISSING.MNU").empty());
}

TEST(MenuReaderTest, LinesComeWholeHoweverLong) {
  dos::testing::ScopedTempDir dir;
  const std::string body = "    rm -f area/" + std::string(400, 'd') + "/old";
  for (const char* end : {"\r\n", "\n"}) {
    dos::testing::write_file("VC.MNU", "Title\r\n" + body + end + body + "x" + end);
    MenuReader menu;
    menu.open("VC.MNU");
    EXPECT_EQ(menu.next(), "Title");
    EXPECT_EQ(menu.next(), body);
    EXPECT_EQ(menu.next(), body + "x");
    EXPECT_TRUE(menu.at_end());
    menu.close();
  }
  EXPECT_EQ(title_text(body), body.substr(0, 255));
}

TEST(BlockRuleTest, EmptyLinesTakeTheClassOfTheLineBefore) {
  struct Case {
    Lines lines;   // the lines after the title line
    size_t taken;  // how many of them form the block
  } cases[] = {
      {{"    cd \\TOOLS", "    tc", "Next"}, 2},
      {{" one", "", " two", "Next"}, 3},
      {{" one", "", "", " two"}, 4},
      {{"", " never"}, 0},
      {{" before", "; stop", " after"}, 1},
      {{"Next", " cmd"}, 0},
      {{"; comment", " cmd"}, 0},
      {{" one", "", "Next"}, 2},
  };
  for (const Case& c : cases) {
    BlockRule rule;
    size_t taken = 0;
    while (taken < c.lines.size() && rule.takes(c.lines[taken])) ++taken;
    EXPECT_EQ(taken, c.taken) << c.lines.front();
  }
}

}  // namespace
}  // namespace runpick
