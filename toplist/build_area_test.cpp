#include "build_area.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos_error.h"
#include "output.h"
#include "test_support.h"
#include "toplist_test_support.h"

namespace toplist {
namespace {

using dos::testing::read_file;
using dos::testing::ScopedTempDir;
using dos::testing::write_file;
using testing::crlf;
using testing::eq;
using testing::expected_block;
using testing::ranked;

bool exists(const char* name) {
  return ::access(name, F_OK) == 0;
}

class BuildArea : public ::testing::Test {
 protected:
  void SetUp() override { set_output_capture(&output_); }
  void TearDown() override { set_output_capture(nullptr); }

  ScopedTempDir dir_;
  std::string output_;
};

TEST_F(BuildArea, BlockLinesHaveTheirFixedForm) {
  write_file("FILES.BBS", "");
  build_area("");
  const std::string top = read_file("FILES.TOP");
  // Lines 1-3, 14 and 16 are 78 characters; sixteen lines in all.
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = top.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(top.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 16u);
  for (int i : {0, 1, 2, 13, 15}) EXPECT_EQ(lines[i].size(), 78u) << "line " << i + 1;
  EXPECT_EQ(top, expected_block(ranked("", {}), 0, 0));
}

struct BlockCase {
  const char* what;
  std::string prefix;
  std::vector<std::string> list;
  std::vector<std::string> shown;  // the ranked lines, without prefix and empty slots
  unsigned files;
  unsigned downloads;
};

TEST_F(BuildArea, WritesTheExactBlockIntoFilesTop) {
  const std::string long_entry = "LONG.ZIP     [12] " + std::string(90, 'd');
  std::vector<std::string> eleven;
  std::vector<std::string> top_ten;
  for (int c : {31, 2, 47, 15, 88, 60, 9, 74, 23, 55, 41}) {
    eleven.push_back("F" + std::to_string(c) + ".ZIP" +
                     std::string(12 - 5 - std::to_string(c).size(), ' ') + " [" +
                     (c < 10 ? "0" : "") + std::to_string(c) + "] file");
  }
  // Highest first; 2 is the lowest and goes.
  for (int c : {88, 74, 60, 55, 47, 41, 31, 23, 15, 9}) {
    for (const std::string& line : eleven) {
      if (line.rfind("F" + std::to_string(c) + ".", 0) == 0) top_ten.push_back(line);
    }
  }
  const std::vector<BlockCase> cases = {
      {"three counter-0 entries in reverse",
       " s ",
       {"A.ZIP        [00] a", "B.ZIP        [00] b", "C.ZIP        [00] c"},
       {"C.ZIP        [00] c", "B.ZIP        [00] b", "A.ZIP        [00] a"},
       3,
       0},
      {"eleven distinct counters", "", eleven, top_ten, 11, 445},
      {"equal counters: later first",
       "   ",
       {"A.ZIP        [05] a", "B.ZIP        [07] b", "C.ZIP        [05] c"},
       {"B.ZIP        [07] b", "C.ZIP        [05] c", "A.ZIP        [05] a"},
       3,
       17},
      {"a long entry shows its first 79 characters",
       "",
       {long_entry, " " + std::string(300, 'c')},
       {long_entry.substr(0, 79)},
       1,
       12},
  };
  for (const BlockCase& c : cases) {
    write_file("FILES.BBS", crlf(c.list));
    build_area(c.prefix);
    EXPECT_EQ(read_file("FILES.TOP"),
              expected_block(ranked(c.prefix, c.shown), c.files, c.downloads))
        << c.what;
  }
}

TEST_F(BuildArea, TieWithTheTenthSlotPushesTheEarlierOut) {
  std::vector<std::string> list;
  for (int i = 0; i < 10; ++i) list.push_back("E" + std::to_string(i) + ".ZIP       [50] e");
  list.push_back("TIE.ZIP      [50] tie");
  write_file("FILES.BBS", crlf(list));
  build_area("");
  std::vector<std::string> shown = {"TIE.ZIP      [50] tie"};
  for (int i = 9; i >= 1; --i) shown.push_back("E" + std::to_string(i) + ".ZIP       [50] e");
  EXPECT_EQ(read_file("FILES.TOP"), expected_block(ranked("", shown), 11, 550));
}

TEST_F(BuildArea, ReplacesEveryOldBlockWithTheNewOne) {
  const std::string old_open = " \xC9\xCD[ToP]" + eq(69) + "\xBB";
  const std::string old_close = " " + eq(2) + "[ToP]" + eq(70);
  const std::vector<std::string> before = {"A.ZIP        [03] a", " more on a"};
  const std::vector<std::string> between = {"B.ZIP        [09] b"};
  const std::vector<std::string> old_block = {old_open, "OLD.ZIP      [99] old", "stats",
                                              old_close};
  std::vector<std::string> list = before;
  list.insert(list.end(), old_block.begin(), old_block.end());
  list.insert(list.end(), between.begin(), between.end());
  list.insert(list.end(), old_block.begin(), old_block.end());
  list.push_back("C.ZIP        [01] c");
  write_file("FILES.BBS", crlf(list));
  ASSERT_EQ(::chmod("FILES.BBS", 0640), 0);

  build_area("");
  const std::string block = expected_block(
      ranked("", {"B.ZIP        [09] b", "A.ZIP        [03] a", "C.ZIP        [01] c"}), 3, 13);
  EXPECT_EQ(read_file("FILES.TOP"), block);
  EXPECT_EQ(read_file("FILES.BBS"),
            crlf(before) + block + crlf(between) + block + "C.ZIP        [01] c\r\n");
  EXPECT_FALSE(exists("FILES.TMP"));
  struct stat st;
  ASSERT_EQ(::stat("FILES.BBS", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(output_, "");

  // A second run finds its own block and gives the same list.
  const std::string first = read_file("FILES.BBS");
  build_area("");
  EXPECT_EQ(read_file("FILES.BBS"), first);
}

TEST_F(BuildArea, UnclosedBlockTakesTheRestOfTheList) {
  write_file("FILES.BBS",
             "A.ZIP        [02] a\r\n \xC9\xCD[ToP]\xCD old\r\nB.ZIP        [50] b\r\n");
  build_area("");
  const std::string block = expected_block(ranked("", {"A.ZIP        [02] a"}), 1, 2);
  EXPECT_EQ(read_file("FILES.BBS"), "A.ZIP        [02] a\r\n" + block);
}

TEST_F(BuildArea, LinesOutsideOldBlocksComeBackWhole) {
  struct Case {
    std::string before;
    std::string after;
  };
  const std::string long_line(300, 'x');
  const std::string lf_list =
      "A.ZIP        [04] a\n desc of a\nB.ZIP        [07] b\n+ more\n" + std::string(300, 'y');
  const std::vector<Case> cases = {
      {"A.ZIP        [04] a\r\n desc\r\n", "A.ZIP        [04] a\r\n desc\r\n"},
      {"", "\r\n"},                // an empty list: one empty line
      {"A\r\nB", "A\r\nB\r\n"},    // the last line gets its end
      {"A\rB\r\n", "A\r\nB\r\n"},  // CR alone ends a line
      {"A\r\n\x1aJUNK", "A\r\n"},  // Ctrl-Z ends the list
      // Lines longer than 255 characters come back whole, also the last one.
      {"A\r\n" + long_line + "\r\nB\r\n", "A\r\n" + long_line + "\r\nB\r\n"},
      {long_line + "\rB\r\n" + long_line, long_line + "\r\nB\r\n" + long_line + "\r\n"},
      {lf_list, lf_list + "\r\n"},  // lone LFs: one long line, kept whole
      // Long lines inside an old block still go with it.
      {"A\r\n \xC9\xCD[ToP]\xCD" + long_line + "\r\n" + long_line + "\r\n \xCD\xCD[ToP]\xCD" +
           long_line + "\r\nB\r\n",
       "A\r\n<block>B\r\n"},
  };
  for (const Case& c : cases) {
    write_file("FILES.BBS", c.before);
    build_area("");
    std::string after = c.after;
    if (const std::size_t at = after.find("<block>"); at != std::string::npos) {
      after.replace(at, 7, read_file("FILES.TOP"));
    }
    EXPECT_EQ(read_file("FILES.BBS"), after) << c.before.substr(0, 40);
    EXPECT_FALSE(exists("FILES.TMP"));
  }
  // The scan sees the lone-LF list as one entry line, cut to 255 characters.
  write_file("FILES.BBS", lf_list);
  build_area("");
  EXPECT_EQ(read_file("FILES.TOP"), expected_block(ranked("", {lf_list.substr(0, 79)}), 1, 4));
  // The block is still written in full, to FILES.TOP alone.
  write_file("FILES.BBS", cases[0].before);
  build_area("");
  EXPECT_EQ(read_file("FILES.TOP"), expected_block(ranked("", {"A.ZIP        [04] a"}), 1, 4));
  EXPECT_EQ(read_file("FILES.BBS"), cases[0].after);
}

TEST_F(BuildArea, MissingListChangesNothing) {
  build_area("");
  EXPECT_EQ(output_, "FILES.BBS not found!\r\n");
  EXPECT_FALSE(exists("FILES.TOP"));
  EXPECT_FALSE(exists("FILES.TMP"));
}

TEST_F(BuildArea, ListFoundInLowerCaseKeepsItsName) {
  write_file("files.bbs", "A.ZIP        [04] a\r\n \xC9\xCD[ToP]\xCD\r\n");
  build_area("");
  EXPECT_FALSE(exists("FILES.BBS"));
  EXPECT_TRUE(exists("FILES.TOP"));
  EXPECT_EQ(read_file("files.bbs"),
            "A.ZIP        [04] a\r\n" + expected_block(ranked("", {"A.ZIP        [04] a"}), 1, 4));
}

TEST_F(BuildArea, ReadOnlyListStaysAndTheCompleteTempIsLeft) {
  const std::string list = "A.ZIP        [04] a\r\n \xC9\xCD[ToP]\xCD\r\n";
  write_file("FILES.BBS", list);
  ASSERT_EQ(::chmod("FILES.BBS", 0444), 0);
  try {
    build_area("");
    FAIL() << "replaced a read-only list";
  } catch (const dos::ProgramExit& e) {
    EXPECT_EQ(e.code, 5);
  }
  EXPECT_EQ(read_file("FILES.BBS"), list);
  EXPECT_EQ(read_file("FILES.TMP"),
            "A.ZIP        [04] a\r\n" + expected_block(ranked("", {"A.ZIP        [04] a"}), 1, 4));
}

TEST_F(BuildArea, FilesTopOrTmpThatIsTheListItselfIsRefused) {
  // Each case puts the list, or a file that must keep its bytes, behind FILES.TOP or
  // FILES.TMP; writing that name would empty the list or write into the other file.
  struct Case {
    const char* what;
    void (*make)();
    const char* place;
  };
  const Case cases[] = {
      {"FILES.TOP a link to the list", [] { ASSERT_EQ(::symlink("FILES.BBS", "FILES.TOP"), 0); },
       "create FILES.TOP"},
      {"FILES.TOP a second name of the list",
       [] { ASSERT_EQ(::link("FILES.BBS", "FILES.TOP"), 0); }, "create FILES.TOP"},
      {"FILES.TMP a second name of the list",
       [] { ASSERT_EQ(::link("FILES.BBS", "FILES.TMP"), 0); }, "create FILES.TMP"},
      {"the list a link to FILES.TMP",
       [] {
         ASSERT_EQ(::rename("FILES.BBS", "FILES.TMP"), 0);
         ASSERT_EQ(::symlink("FILES.TMP", "FILES.BBS"), 0);
       },
       "create FILES.TMP"},
      {"FILES.TMP a second name of another file",
       [] { ASSERT_EQ(::link("VICTIM", "FILES.TMP"), 0); }, "create FILES.TMP"},
  };
  const std::string list = "A.ZIP        [04] a\r\n \xC9\xCD[ToP]\xCD\r\nB.ZIP        [05] b\r\n";
  for (const Case& c : cases) {
    for (const char* name : {"FILES.BBS", "FILES.TOP", "FILES.TMP", "VICTIM"}) ::unlink(name);
    write_file("FILES.BBS", list);
    write_file("VICTIM", "keep me");
    c.make();
    ::testing::internal::CaptureStderr();
    try {
      build_area("");
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const dos::ProgramExit& e) {
      EXPECT_EQ(e.code, 5) << c.what;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("Runtime error 5 at ") + c.place + ".\n")
        << c.what;
    EXPECT_EQ(read_file("FILES.BBS"), list) << c.what;
    EXPECT_EQ(read_file("VICTIM"), "keep me") << c.what;
  }
}

}  // namespace
}  // namespace toplist
