#include "area_map.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace areahop {
namespace {

TEST(ParseMapLine, SplitsAtTheFirstEqualsAndUpperCasesBothSides) {
  struct Case {
    std::string line;
    std::optional<MapPair> expected;
  };
  const std::vector<Case> cases = {
      {"D:\\BBS=E:\\", MapPair{"D:\\BBS", "E:\\"}},
      {"d:\\bbs=e:\\new", MapPair{"D:\\BBS", "E:\\NEW"}},
      {" c:\\x = y ", MapPair{" C:\\X ", " Y "}},  // blanks belong to the texts
      {"a=b=c", MapPair{"A", "B=C"}},
      {"=E:\\", MapPair{"", "E:\\"}},
      {"C:\\OLD=", MapPair{"C:\\OLD", ""}},
      {"\x84\xe4z=\x81", MapPair{"\x84\xe4Z", "\x81"}},  // only a-z change
      {"no rule here", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_map_line(c.line), c.expected) << c.line;
}

TEST(RemapDirectory, FirstMatchingRuleWinsWithCaseCounting) {
  const MapTable table = {
      {"D:\\BBS", "E:\\"}, {"E:\\FILES", "D:\\BBS"}, {"E:\\FILES\\UTIL", "F:\\U"}, {"C:", "Z:"}};
  struct Case {
    std::string directory;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"D:\\BBS\\FILES", "E:\\\\FILES"},     // the texts are taken literally
      {"E:\\FILES\\UTIL", "D:\\BBS\\UTIL"},  // not the longer later rule
      {"d:\\bbs\\files", "d:\\bbs\\files"},  // a lower-case directory is not matched
      {"D:\\BB", "D:\\BB"},                  // shorter than the prefix
      {"D:\\BBS", "E:\\"},                   // the whole directory
      {"C:\\" + std::string(300, 'L'), "Z:\\" + std::string(300, 'L')},  // never cut
      {"Q:\\OTHER", "Q:\\OTHER"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(remap_directory(c.directory, table), c.expected) << c.directory;
  EXPECT_EQ(remap_directory("D:\\BBS", {}), "D:\\BBS");
  EXPECT_EQ(remap_directory("D:\\BBS", {{"", "X:"}}), "D:\\BBS");
}

class ReadMap : public ::testing::Test {
 protected:
  MapTable read(const std::string& contents) {
    dos::testing::write_file(dir_.path() + "/AREAS.MAP", contents);
    MapTable table{{"STALE", "RULE"}};
    read_map("AREAS.MAP", table);
    return table;
  }
  dos::testing::ScopedTempDir dir_;
};

TEST_F(ReadMap, ReadsRulesInOrderAndPassesOverTheRest) {
  const MapTable table = read(
      "; comment=not a rule\r\n"
      "d:\\bbs=e:\\new\r\n"
      "\r\n"
      "no equals sign\r\n"
      "=empty prefix\r\n"
      " ;x=y\n"  // a lone LF ends the line as well
      "c:=d:\r\n"
      "\x1a"
      "f:=g:\r\n");
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0], (MapPair{"D:\\BBS", "E:\\NEW"}));
  EXPECT_EQ(table[1], (MapPair{" ;X", "Y"}));
  EXPECT_EQ(table[2], (MapPair{"C:", "D:"}));
}

TEST_F(ReadMap, LinesEndedByALoneLfAreRulesOfTheirOwn) {
  // As an editor on Linux writes it: no CR anywhere.
  const MapTable table = read(
      "; moved drives\n"
      "e:\\games=e:\\files\n"
      "\n"
      ";d:=x:\n"
      "x=" +
      std::string(300, 'l') + "\n" +  // each piece is cut to 255 on its own
      "d:=c:\n");
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0], (MapPair{"E:\\GAMES", "E:\\FILES"}));
  EXPECT_EQ(table[1], (MapPair{"X", std::string(253, 'L')}));
  EXPECT_EQ(table[2], (MapPair{"D:", "C:"}));
  EXPECT_EQ(remap_directory("E:\\GAMES\\DOOM", table), "E:\\FILES\\DOOM");
}

TEST_F(ReadMap, CommentsOnlyOrNoFileGiveNoRules) {
  EXPECT_TRUE(read(";D:\\BBS=E:\\\r\n;x=y").empty());
  MapTable table{{"STALE", "RULE"}};
  read_map("", table);
  EXPECT_TRUE(table.empty());
  table = {{"STALE", "RULE"}};
  read_map("MISSING.MAP", table);
  EXPECT_TRUE(table.empty());
}

TEST_F(ReadMap, KeepsRulesBeyondTwentyAndCutsLinesTo255) {
  std::string contents;
  for (int i = 1; i <= 25; ++i) contents += "R" + std::to_string(i) + "=T\r\n";
  contents += "L=" + std::string(300, 'x') + "\r\n";
  // The rest of a cut line is dropped, not read as a line of its own.
  contents += std::string(300, 'c') + "=y\r\n";
  contents += "LAST=RULE";  // no line end
  const MapTable table = read(contents);
  ASSERT_EQ(table.size(), 27u);
  EXPECT_EQ(table[26], (MapPair{"LAST", "RULE"}));
  EXPECT_EQ(table[24], (MapPair{"R25", "T"}));
  EXPECT_EQ(table[25].to_prefix, std::string(253, 'X'));
}

}  // namespace
}  // namespace areahop
