/*
 * Runs build_area on real directories and compares the list, "FILES.TOP", the messages and what is
 * left behind with exact expected bytes. The fixture puts each test in a temporary directory and
 * captures the program's output. One group checks ranking and rewriting, another plants links,
 * pipes and other users' files at the names a run uses. The rest changes files in the middle of a
 * run, through hooks called just before the list is checked and just after it is replaced. Hooks
 * are plain functions without arguments, so their state lies in globals that a test sets before
 * the run.
 */
#include "build_area.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "area_files.h"
#include "dos_error.h"
#include "output.h"
#include "posix_file.h"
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

// access follows links, so a dangling link counts as missing. Tests that care about the link
// itself use lstat or readlink.
bool exists(const char* name) {
  return ::access(name, F_OK) == 0;
}

// dir_ is made with the fixture object, before SetUp, so every test starts in an empty directory
// where relative names work. The capture points at output_ and has to end in TearDown, before that
// member goes away.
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
  // Takes one line for each CR LF. Text behind the last one is not seen by this loop; the
  // comparison with expected_block below catches it.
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

// The totals cover all entries of the list, not just those shown: the eleven counters add up to
// 445, with the 2 that gets no slot included.
TEST_F(BuildArea, WritesTheExactBlockIntoFilesTop) {
  // 18 characters and 90 d's make 108, so the block has to cut this entry at 79. The second line
  // of its row starts with a space and counts as no entry, which keeps the totals at 1 file and 12
  // downloads.
  const std::string long_entry = "LONG.ZIP     [12] " + std::string(90, 'd');
  std::vector<std::string> eleven;
  std::vector<std::string> top_ten;
  for (int c : {31, 2, 47, 15, 88, 60, 9, 74, 23, 55, 41}) {
    // Pads the name to 12 columns: "F31.ZIP" has 7 characters and gets 12 - 5 - 2 = 5 spaces,
    // "F2.ZIP" has 6 and gets 6. The 5 is the length of "F" and ".ZIP" together. A counter below
    // 10 gets a leading zero, as in "[02]".
    eleven.push_back("F" + std::to_string(c) + ".ZIP" +
                     std::string(12 - 5 - std::to_string(c).size(), ' ') + " [" +
                     (c < 10 ? "0" : "") + std::to_string(c) + "] file");
  }
  // Highest first; 2 is the lowest and goes.
  for (int c : {88, 74, 60, 55, 47, 41, 31, 23, 15, 9}) {
    for (const std::string& line : eleven) {
      // rfind from position 0 can match at the start alone, so this tests for a prefix; the dot
      // marks the end of the number.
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

// All ten slots hold 50 when an eleventh entry with 50 arrives. The later of two equals ranks
// higher, so TIE goes to the top, E9 to E1 follow and E0 drops out. E0 still counts in the totals:
// 11 files, 11 * 50 = 550.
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

// Both old blocks hold an entry with counter 99 that must be neither ranked nor counted: the
// totals are 3 files and 9 + 3 + 1 = 13 downloads.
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
  // The rewritten list is a new file with a mode of its own, so the old list's mode has to be
  // carried over; the check below looks for exactly this value.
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

// Without a closing line the block runs to the end of the list. B.ZIP goes with it, from the list
// and from the ranking, in spite of its counter 50.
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
  // There is no CR in it, so the LFs end no line and the whole text is a single line of more than
  // 300 characters.
  const std::string lf_list =
      "A.ZIP        [04] a\n desc of a\nB.ZIP        [07] b\n+ more\n" + std::string(300, 'y');
  const std::vector<Case> cases = {
      {"A.ZIP        [04] a\r\n desc\r\n", "A.ZIP        [04] a\r\n desc\r\n"},
      {"", "\r\n"},                        // an empty list: one empty line
      {"A\r\nB", "A\r\nB\r\n"},            // the last line gets its end
      {"A\rB\r\n", "A\r\nB\r\n"},          // CR alone ends a line
      {"A\r\n\x1aJUNK", "A\r\n\x1aJUNK"},  // Ctrl-Z ends the lines; it and the rest stay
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
    // The marker is 7 characters long. Its replacement comes from the "FILES.TOP" of the run just
    // made, so this table checks where the block stands, not what is in it.
    if (const std::size_t at = after.find("<block>"); at != std::string::npos) {
      after.replace(at, 7, read_file("FILES.TOP"));
    }
    EXPECT_EQ(read_file("FILES.BBS"), after) << c.before.substr(0, 40);
    EXPECT_FALSE(exists("FILES.TMP"));
  }
  // The scan sees the lone-LF list as one entry line, cut to 255 characters.
  write_file("FILES.BBS", lf_list);
  build_area("");
  // The entry's own counter, 4, is the one that counts. B.ZIP and its 7 stand inside the same line
  // and add nothing to the totals.
  EXPECT_EQ(read_file("FILES.TOP"), expected_block(ranked("", {lf_list.substr(0, 79)}), 1, 4));
  // The block is still written in full, to FILES.TOP alone.
  write_file("FILES.BBS", cases[0].before);
  build_area("");
  EXPECT_EQ(read_file("FILES.TOP"), expected_block(ranked("", {"A.ZIP        [04] a"}), 1, 4));
  EXPECT_EQ(read_file("FILES.BBS"), cases[0].after);
}

// The run returns before it writes the block, so not even "FILES.TOP" appears.
TEST_F(BuildArea, MissingListChangesNothing) {
  build_area("");
  EXPECT_EQ(output_, "FILES.BBS not found!\r\n");
  EXPECT_FALSE(exists("FILES.TOP"));
  EXPECT_FALSE(exists("FILES.TMP"));
}

// The list is opened and replaced under the name the search found. A run that wrote to the
// upper-case name would leave two lists on a file system that tells the cases apart, which this
// test needs.
TEST_F(BuildArea, ListFoundInLowerCaseKeepsItsName) {
  write_file("files.bbs", "A.ZIP        [04] a\r\n \xC9\xCD[ToP]\xCD\r\n");
  build_area("");
  EXPECT_FALSE(exists("FILES.BBS"));
  EXPECT_TRUE(exists("FILES.TOP"));
  EXPECT_EQ(read_file("files.bbs"),
            "A.ZIP        [04] a\r\n" + expected_block(ranked("", {"A.ZIP        [04] a"}), 1, 4));
}

// The refusal comes at the last step, when the block and the temporary are complete. The run ends
// by throwing ProgramExit, so the test can catch it and look at what was left.
TEST_F(BuildArea, ReadOnlyListStaysAndTheCompleteTempIsLeft) {
  const std::string list = "A.ZIP        [04] a\r\n \xC9\xCD[ToP]\xCD\r\n";
  write_file("FILES.BBS", list);
  ASSERT_EQ(::chmod("FILES.BBS", 0444), 0);
  try {
    build_area("");
    // FAIL returns from the test, so the checks below do not run on a list that was replaced.
    FAIL() << "replaced a read-only list";
  } catch (const dos::ProgramExit& e) {
    EXPECT_EQ(e.code, 5);
  }
  const std::string rewritten =
      "A.ZIP        [04] a\r\n" + expected_block(ranked("", {"A.ZIP        [04] a"}), 1, 4);
  EXPECT_EQ(read_file("FILES.BBS"), list);
  EXPECT_EQ(read_file("FILES.TMP"), rewritten);
  // Made writable again, the list is replaced: the temporary left beside it is no
  // read-only file in the next run's way.
  ASSERT_EQ(::chmod("FILES.BBS", 0644), 0);
  build_area("");
  EXPECT_EQ(read_file("FILES.BBS"), rewritten);
  EXPECT_FALSE(exists("FILES.TMP"));
}

TEST_F(BuildArea, TheCtrlZAndEveryByteBehindItFollowTheRewrittenLines) {
  // An editor ends its files with Ctrl-Z, and an upload tool may append behind it: the
  // ranking stops at the Ctrl-Z, the list keeps everything.
  struct Case {
    const char* what;
    std::string list;
    std::string after;  // "<block>" stands for the new block
    unsigned files;
    unsigned downloads;
  };
  const std::string entry = "A.ZIP        [04] a";
  // Counter 90 would win the ranking if the scan went on behind the Ctrl-Z.
  const std::string behind = "B.ZIP        [90] appended later\r\n";
  // The line before the Ctrl-Z is closed before the tail is copied: an entry without its end gets
  // CR LF, and a list that starts with Ctrl-Z gets one empty line in front. This happens once,
  // because the second run finds the line end already there.
  const std::vector<Case> cases = {
      {"the editor's end", entry + "\r\n\x1a", entry + "\r\n\x1a", 1, 4},
      {"an entry appended behind it", entry + "\r\n\x1a" + behind, entry + "\r\n\x1a" + behind, 1,
       4},
      {"right behind a line without its end", entry + "\x1a" + behind, entry + "\r\n\x1a" + behind,
       1, 4},
      {"at the very start", "\x1a" + behind, "\r\n\x1a" + behind, 0, 0},
      {"two of them", entry + "\r\n\x1a" + behind + "\x1a" + behind,
       entry + "\r\n\x1a" + behind + "\x1a" + behind, 1, 4},
      {"inside an unclosed old block", entry + "\r\n \xC9\xCD[ToP]\xCD\r\nold\r\n\x1a" + behind,
       entry + "\r\n<block>\x1a" + behind, 1, 4},
      {"behind a closed old block",
       entry + "\r\n \xC9\xCD[ToP]\xCD\r\n \xCD\xCD[ToP]\xCD\r\n\x1a" + behind,
       entry + "\r\n<block>\x1a" + behind, 1, 4},
  };
  for (const Case& c : cases) {
    write_file("FILES.BBS", c.list);
    build_area("");
    // The row with nothing before the Ctrl-Z has no entry to rank, so its block shows empty slots.
    const std::string block = expected_block(
        ranked("", c.files > 0 ? std::vector<std::string>{entry} : std::vector<std::string>{}),
        c.files, c.downloads);
    EXPECT_EQ(read_file("FILES.TOP"), block) << c.what;
    std::string after = c.after;
    if (const std::size_t at = after.find("<block>"); at != std::string::npos) {
      after.replace(at, 7, block);
    }
    EXPECT_EQ(read_file("FILES.BBS"), after) << c.what;
    // A second run finds the same lines and the same tail.
    build_area("");
    EXPECT_EQ(read_file("FILES.BBS"), after) << c.what << ", second run";
  }
}

// A list with an old block, and what one run makes of it.
const std::string kList = "A.ZIP        [04] a\r\n \xC9\xCD[ToP]\xCD\r\n \xCD\xCD[ToP]\xCD\r\n" +
                          std::string("B.ZIP        [05] b\r\n");
// The higher counter comes first, and 4 + 5 = 9 downloads in 2 files.
std::string list_block() {
  return expected_block(ranked("", {"B.ZIP        [05] b", "A.ZIP        [04] a"}), 2, 9);
}
// The two marker lines of kList give way to the whole new block. The entries around them keep
// their order in the list, whatever their rank.
std::string rewritten_list() {
  return "A.ZIP        [04] a\r\n" + list_block() + "B.ZIP        [05] b\r\n";
}

// lstat looks at the name itself, so a link to a regular file does not pass, and a link count of 1
// rules out a second name of the same file.
bool is_plain_file(const char* name) {
  struct stat st;
  return ::lstat(name, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// Opening a planted name and writing to it would change the file behind it. The names have to get
// new files instead, which the plain-file checks and the bytes of VICTIM show together.
TEST_F(BuildArea, LinksAtTheNamesAreReplacedAndTheirTargetsKept) {
  // Each row plants a link; afterwards the link's target holds its bytes, a dangling
  // link's target is not created, and the names hold ordinary files of their own.
  struct Case {
    const char* what;
    void (*plant)();
  };
  const Case cases[] = {
      {"FILES.TOP a link to another file", [] { ASSERT_EQ(::symlink("VICTIM", "FILES.TOP"), 0); }},
      {"FILES.TOP a dangling link", [] { ASSERT_EQ(::symlink("NEWFILE", "FILES.TOP"), 0); }},
      {"FILES.TOP a second name of another file",
       [] { ASSERT_EQ(::link("VICTIM", "FILES.TOP"), 0); }},
      {"FILES.TOP a link to the list", [] { ASSERT_EQ(::symlink("FILES.BBS", "FILES.TOP"), 0); }},
      {"FILES.TOP a second name of the list",
       [] { ASSERT_EQ(::link("FILES.BBS", "FILES.TOP"), 0); }},
      {"the list a second name of another file",
       [] { ASSERT_EQ(::link("FILES.BBS", "LIST.SRC"), 0); }},
  };
  for (const Case& c : cases) {
    // unlink removes a link and not its target, so the names of the row before can go in any
    // order.
    for (const char* name : {"FILES.BBS", "FILES.TOP", "FILES.TMP", "VICTIM", "LIST.SRC"}) {
      ::unlink(name);
    }
    write_file("FILES.BBS", kList);
    ASSERT_EQ(::chmod("FILES.BBS", 0640), 0);
    write_file("VICTIM", "keep me");
    // Planted after the list and VICTIM are written, because a hard link needs its target to
    // exist.
    c.plant();
    build_area("");
    EXPECT_EQ(read_file("FILES.BBS"), rewritten_list()) << c.what;
    EXPECT_EQ(read_file("FILES.TOP"), list_block()) << c.what;
    EXPECT_TRUE(is_plain_file("FILES.BBS")) << c.what;
    EXPECT_TRUE(is_plain_file("FILES.TOP")) << c.what;
    EXPECT_FALSE(exists("FILES.TMP")) << c.what;
    EXPECT_EQ(read_file("VICTIM"), "keep me") << c.what;
    EXPECT_FALSE(exists("NEWFILE")) << c.what;
    // Made by the last row alone. The rename puts a new inode at "FILES.BBS", so the other name
    // keeps the old inode with the old bytes.
    if (exists("LIST.SRC")) {
      EXPECT_EQ(read_file("LIST.SRC"), kList) << c.what;
    }
    struct stat st;
    ASSERT_EQ(::stat("FILES.BBS", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
  }
  // A dangling link is no list: nothing is made, its target least of all.
  for (const char* name : {"FILES.BBS", "FILES.TOP"}) ::unlink(name);
  ASSERT_EQ(::symlink("NEWFILE", "FILES.BBS"), 0);
  build_area("");
  // output_ gathers the text of all runs in this test, so this also shows that the earlier ones
  // printed nothing.
  EXPECT_EQ(output_, "FILES.BBS not found!\r\n");
  EXPECT_FALSE(exists("NEWFILE"));
  EXPECT_FALSE(exists("FILES.TOP"));
}

// A leftover must neither stop the run nor lend any of its bytes to the new list.
TEST_F(BuildArea, WhatAKilledRunLeftAsTheTemporaryIsRemoved) {
  write_file("FILES.BBS", kList);
  write_file("FILES.TMP", std::string(5000, 'x'));  // a partly written one
  build_area("");
  EXPECT_EQ(read_file("FILES.BBS"), rewritten_list());
  EXPECT_FALSE(exists("FILES.TMP"));
}

TEST_F(BuildArea, NamesHoldingNoFileOfOursAreRefused) {
  // Each row puts at FILES.BBS, FILES.TOP or FILES.TMP something that must not be
  // written, emptied or removed; the run ends with 5 before the list is touched.
  struct Case {
    const char* what;
    void (*make)();
    const char* place;
  };
  const Case cases[] = {
      {"FILES.BBS a pipe",
       [] {
         // mkfifo fails on a name that is taken, as bind does in the next row, so the list has to
         // go first.
         ASSERT_EQ(::unlink("FILES.BBS"), 0);
         ASSERT_EQ(::mkfifo("FILES.BBS", 0644), 0);
       },
       "open FILES.BBS"},
      {"FILES.BBS a socket",
       [] {
         ASSERT_EQ(::unlink("FILES.BBS"), 0);
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         std::strcpy(addr.sun_path, "FILES.BBS");
         // bind creates the socket's file in the directory, and closing the descriptor leaves it
         // there.
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         ::close(fd);
       },
       "open FILES.BBS"},
      {"FILES.TOP a pipe", [] { ASSERT_EQ(::mkfifo("FILES.TOP", 0644), 0); }, "create FILES.TOP"},
      {"FILES.TOP a directory", [] { ASSERT_EQ(::mkdir("FILES.TOP", 0755), 0); },
       "create FILES.TOP"},
      {"FILES.TOP read-only",
       [] {
         write_file("FILES.TOP", "keep me");
         ASSERT_EQ(::chmod("FILES.TOP", 0444), 0);
       },
       "create FILES.TOP"},
      {"FILES.TMP a pipe", [] { ASSERT_EQ(::mkfifo("FILES.TMP", 0644), 0); }, "create FILES.TMP"},
      {"FILES.TMP a link to another file", [] { ASSERT_EQ(::symlink("VICTIM", "FILES.TMP"), 0); },
       "create FILES.TMP"},
      {"FILES.TMP a dangling link", [] { ASSERT_EQ(::symlink("NEWFILE", "FILES.TMP"), 0); },
       "create FILES.TMP"},
      {"FILES.TMP a second name of another file",
       [] { ASSERT_EQ(::link("VICTIM", "FILES.TMP"), 0); }, "create FILES.TMP"},
      {"FILES.TMP a second name of the list",
       [] { ASSERT_EQ(::link("FILES.BBS", "FILES.TMP"), 0); }, "create FILES.TMP"},
      {"the list a link to FILES.TMP",
       [] {
         // Here the list itself lies at the temporary's name. Clearing that name for a new
         // temporary would destroy the very lines it is to be made from.
         ASSERT_EQ(::rename("FILES.BBS", "FILES.TMP"), 0);
         ASSERT_EQ(::symlink("FILES.TMP", "FILES.BBS"), 0);
       },
       "create FILES.TMP"},
      {"FILES.TMP read-only",
       [] {
         write_file("FILES.TMP", "keep me");
         ASSERT_EQ(::chmod("FILES.TMP", 0444), 0);
       },
       "create FILES.TMP"},
  };
  for (const Case& c : cases) {
    // unlink does not remove a directory and rmdir removes nothing else, so both are tried on each
    // name and the one that fails is ignored.
    for (const char* name : {"FILES.BBS", "FILES.TOP", "FILES.TMP", "VICTIM"}) {
      ::unlink(name);
      ::rmdir(name);
    }
    write_file("FILES.BBS", kList);
    write_file("VICTIM", "keep me");
    c.make();
    ::testing::internal::CaptureStderr();
    try {
      build_area("");
      // ADD_FAILURE records the failure and goes on, where FAIL would return and drop the
      // remaining rows.
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const dos::ProgramExit& e) {
      EXPECT_EQ(e.code, 5) << c.what;
    }
    // The message names the step and the file, which tells a refusal at the intended name from any
    // other error 5.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("Runtime error 5 at ") + c.place + ".\n")
        << c.what;
    struct stat st;
    ASSERT_EQ(::stat("FILES.BBS", &st), 0);
    // In the first two rows "FILES.BBS" is a pipe or a socket, and opening a pipe that has no
    // writer would hang the test. stat follows links, so the list that is a link to "FILES.TMP" is
    // still compared.
    if (S_ISREG(st.st_mode)) {
      EXPECT_EQ(read_file("FILES.BBS"), kList) << c.what;
    }
    EXPECT_EQ(read_file("VICTIM"), "keep me") << c.what;
    EXPECT_FALSE(exists("NEWFILE")) << c.what;
    for (const char* name : {"FILES.TOP", "FILES.TMP"}) {
      // Finds the read-only rows by their missing write bits. lstat keeps links out, and a pipe or
      // directory left at the name is not read.
      if (::lstat(name, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
        EXPECT_EQ(read_file(name), "keep me") << c.what;
      }
    }
  }
}

// The hooks change the list just before a run compares it with what it read.
int g_checks = 0;
int g_changes = 0;  // how many checks change the list (-1: all)
void (*g_change)() = nullptr;
// Counts first and changes afterwards: with g_changes at 1 the first check meets a changed list
// and the second finds it at rest. A change function can use g_checks as the number of the current
// check.
void change_list_at_check() {
  ++g_checks;
  if (g_changes < 0 || g_checks <= g_changes) g_change();
}

// The hook is global and would outlive the test, so TearDown takes it out again. SetUp resets the
// count but not g_changes and g_change, which each test sets before its run.
class ChangingList : public BuildArea {
 protected:
  void SetUp() override {
    BuildArea::SetUp();
    g_checks = 0;
    set_list_check_hook(change_list_at_check);
  }
  void TearDown() override {
    set_list_check_hook(nullptr);
    BuildArea::TearDown();
  }
};

void append_entry() {
  const int fd = ::open("FILES.BBS", O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  // The number of the check goes into the name, so N1, N2 and so on tell in which pass a line was
  // added.
  const std::string entry = "N" + std::to_string(g_checks) + ".ZIP       [50] new\r\n";
  ASSERT_EQ(::write(fd, entry.data(), entry.size()), static_cast<ssize_t>(entry.size()));
  ::close(fd);
}

TEST_F(ChangingList, AChangedListIsWorkedOnAgainFromItsStart) {
  // Each row changes one thing that tells the list's state; the run starts over once
  // and its result is a single run's result on the list as it then stands.
  struct Case {
    const char* what;
    void (*change)();
    bool new_bytes = true;  // false: only the inode changed, the list's bytes did not
  };
  const Case cases[] = {
      {"a line appended", append_entry},
      {"other bytes of the same size, the time set back",
       [] {
         struct stat st;
         ASSERT_EQ(::stat("FILES.BBS", &st), 0);
         const int fd = ::open("FILES.BBS", O_WRONLY);
         // "A.ZIP" becomes "C.ZIP". With the size kept and the modification time set back below,
         // neither of them gives the change away.
         ASSERT_EQ(::pwrite(fd, "C", 1, 0), 1);
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::futimens(fd, times), 0);
         ::close(fd);
       }},
      {"other permissions", [] { ASSERT_EQ(::chmod("FILES.BBS", 0604), 0); }, false},
      {"cut short to its first line", [] { ASSERT_EQ(::truncate("FILES.BBS", 21), 0); }},
      {"another file renamed over it",
       [] {
         write_file("OTHER.BBS", "O.ZIP        [33] other\r\n");
         ASSERT_EQ(::rename("OTHER.BBS", "FILES.BBS"), 0);
       }},
  };
  for (const Case& c : cases) {
    write_file("FILES.BBS", kList);
    ASSERT_EQ(::chmod("FILES.BBS", 0640), 0);
    g_checks = 0;
    g_changes = 1;
    g_change = c.change;
    build_area("");
    // The first check finds the change and gives up the pass, the second lets the replacement go
    // ahead. A count of 1 would mean that the change went unnoticed.
    EXPECT_EQ(g_checks, 2) << c.what;
    EXPECT_FALSE(exists("FILES.TMP")) << c.what;
    const std::string result = read_file("FILES.BBS");
    struct stat st;
    ASSERT_EQ(::stat("FILES.BBS", &st), 0);
    const mode_t mode = st.st_mode & 07777;

    // The reference: one undisturbed run, elsewhere, on the list changed the same way.
    std::string want;
    mode_t want_mode = 0;
    {
      // Without the hook, nothing changes the list while the reference run works on it.
      set_list_check_hook(nullptr);
      ScopedTempDir elsewhere;
      write_file("FILES.BBS", kList);
      ASSERT_EQ(::chmod("FILES.BBS", 0640), 0);
      // append_entry names its line by this count, so 1 gives "N1.ZIP", the same line as at the
      // first check of the run above.
      g_checks = 1;
      c.change();
      build_area("");
      want = read_file("FILES.BBS");
      ASSERT_EQ(::stat("FILES.BBS", &st), 0);
      want_mode = st.st_mode & 07777;
      set_list_check_hook(change_list_at_check);
    }
    EXPECT_EQ(result, want) << c.what;
    // After a change of permissions the bytes are the same whether or not the run started over.
    // The mode tells: a list replaced with the state first read would come back as 0640, not 0604.
    if (c.new_bytes) {
      EXPECT_NE(result, rewritten_list()) << c.what;
    } else {
      EXPECT_EQ(result, rewritten_list()) << c.what;
      EXPECT_EQ(mode, 0604u) << c.what;
    }
    EXPECT_EQ(mode, want_mode) << c.what;
  }
}

// The list itself does not change in these rows, so a check of the list alone would let the rename
// put a foreign file in its place. The run has to know its own temporary again, and ends with an
// error when it cannot.
TEST_F(ChangingList, OnlyTheTemporaryThisRunWroteTakesTheListsPlace) {
  // Another program (a run where the file system has no locks) puts its own file at
  // FILES.TMP while this run works: it never becomes the list.
  struct Case {
    const char* what;
    void (*change)();
  };
  const Case cases[] = {
      {"another file renamed over it",
       [] {
         write_file("OTHER.TMP", "partly written");
         ASSERT_EQ(::rename("OTHER.TMP", "FILES.TMP"), 0);
       }},
      {"removed", [] { ASSERT_EQ(::unlink("FILES.TMP"), 0); }},
      {"a link to another file in its place",
       [] {
         write_file("OTHER.TMP", "partly written");
         ASSERT_EQ(::unlink("FILES.TMP"), 0);
         ASSERT_EQ(::symlink("OTHER.TMP", "FILES.TMP"), 0);
       }},
  };
  for (const Case& c : cases) {
    ::unlink("FILES.TMP");
    ::unlink("OTHER.TMP");
    write_file("FILES.BBS", kList);
    g_checks = 0;
    g_changes = 1;
    g_change = c.change;
    ::testing::internal::CaptureStderr();
    try {
      build_area("");
      ADD_FAILURE() << c.what << ": replaced the list";
    } catch (const dos::ProgramExit& e) {
      EXPECT_EQ(e.code, 5) << c.what;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Runtime error 5 at replace FILES.BBS.\n")
        << c.what;
    EXPECT_EQ(read_file("FILES.BBS"), kList) << c.what;
    // Just the link row still has this file at the end: the first row renamed it away and the
    // second made none.
    if (exists("OTHER.TMP")) {
      EXPECT_EQ(read_file("OTHER.TMP"), "partly written") << c.what;
    }
  }
}

TEST_F(ChangingList, AListThatKeepsChangingIsLeftAsItStands) {
  write_file("FILES.BBS", kList);
  g_changes = -1;
  g_change = append_entry;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(build_area("", "D:\\AREA1"), AreaResult::kSkipped);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "FILES.BBS in D:\\AREA1 changed during the run, 4 times: it is left as it stands.\n");
  // The first pass and three more starts make 4 passes with one check each, the same 4 that the
  // message gives.
  EXPECT_EQ(g_checks, kMaxStartsOver + 1);
  // The lines N1 to N4 stand behind the old text, and the old block is still in its place: nothing
  // appended was lost, and nothing from the four passes got into the list.
  std::string want = kList;
  for (int n = 1; n <= kMaxStartsOver + 1; ++n) {
    want += "N" + std::to_string(n) + ".ZIP       [50] new\r\n";
  }
  EXPECT_EQ(read_file("FILES.BBS"), want);
  EXPECT_FALSE(exists("FILES.TMP"));
}

std::string link_text(const char* name) {
  char buf[512];
  // readlink writes no terminating zero, so the length comes from its result. A missing name, or
  // one that is no link, gives an empty text; a target of more than 512 bytes would be cut short.
  const ssize_t n = ::readlink(name, buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

// Whether another program could take the lock of `dir` now.
bool dir_is_locked(const char* dir) {
  // The descriptor has to be a new one, since flock sees a conflict between separate opens even
  // within one process. When the try below succeeds, the close gives the lock straight back.
  const int fd = ::open(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  // EWOULDBLOCK means that someone holds the lock; any other failure of flock does not count as
  // locked.
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

bool g_lists_locked = false;
// Set as the check hook, it runs while build_area still holds its locks. After build_area returns
// they are released and there would be nothing to see.
void note_lists_lock() {
  g_lists_locked = dir_is_locked("LISTS") && dir_is_locked(".");
}

TEST_F(BuildArea, AListThatIsALinkIsWrittenThroughAndTheLinkStays) {
  // Each row makes FILES.BBS a link to the list, which lies at `target`.
  struct Case {
    const char* what;
    std::string link;    // what FILES.BBS points to
    std::string second;  // a second link on the way ("LINK2" points there), or empty
    const char* target;
  };
  const std::string abs = dir_.path() + "/LISTS/LIST.SRC";
  const Case cases[] = {
      {"a link beside the list", "LIST.SRC", "", "LIST.SRC"},
      {"a link into another directory", "LISTS/LIST.SRC", "", "LISTS/LIST.SRC"},
      {"an absolute link", abs, "", "LISTS/LIST.SRC"},
      {"two links in a row", "LINK2", "LISTS/LIST.SRC", "LISTS/LIST.SRC"},
  };
  ASSERT_EQ(::mkdir("LISTS", 0755), 0);
  set_list_check_hook(note_lists_lock);
  for (const Case& c : cases) {
    // For "FILES.BBS" and "LINK2" this removes the link and not the list behind it, which is why
    // the target's own names are in the row too.
    for (const char* name : {"FILES.BBS", "FILES.TOP", "LIST.SRC", "LINK2", "LISTS/LIST.SRC"}) {
      ::unlink(name);
    }
    write_file(c.target, kList);
    ASSERT_EQ(::chmod(c.target, 0640), 0);
    ASSERT_EQ(::symlink(c.link.c_str(), "FILES.BBS"), 0);
    if (!c.second.empty()) {
      ASSERT_EQ(::symlink(c.second.c_str(), "LINK2"), 0);
    }
    g_lists_locked = false;
    EXPECT_EQ(build_area(""), AreaResult::kDone) << c.what;
    // A rename onto "FILES.BBS" would have put an ordinary file where the link stood, and
    // link_text would come back empty.
    EXPECT_EQ(link_text("FILES.BBS"), c.link) << c.what;
    if (!c.second.empty()) {
      EXPECT_EQ(link_text("LINK2"), c.second) << c.what;
    }
    EXPECT_EQ(read_file(c.target), rewritten_list()) << c.what;
    EXPECT_TRUE(is_plain_file(c.target)) << c.what;
    struct stat st;
    ASSERT_EQ(::stat(c.target, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
    EXPECT_EQ(read_file("FILES.TOP"), list_block()) << c.what;
    EXPECT_FALSE(exists("FILES.TMP")) << c.what;
    // The temporary is made beside the list, because a rename cannot cross file systems. Neither
    // directory may keep one.
    EXPECT_FALSE(exists("LISTS/FILES.TMP")) << c.what;
    // In the first row the list lies in the area itself, so there is no second directory to lock.
    if (std::string(c.target).rfind("LISTS/", 0) == 0) {
      EXPECT_TRUE(g_lists_locked) << c.what << ": the list's directory was not locked";
    }
  }
  // The plain fixture does not clear this hook, and the runs of later tests would call it.
  set_list_check_hook(nullptr);
}

// A sticky directory that everyone may write, as a shared upload area is, with
// FILES.BBS a link owned by another user: the kernel would not follow it for root.
TEST_F(BuildArea, ALinkTheKernelWouldNotFollowIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
  ASSERT_EQ(::mkdir("SHARED", 0777), 0);
  // The mode given to mkdir is cut by the umask, so chmod sets the write bits for everyone and the
  // sticky bit.
  ASSERT_EQ(::chmod("SHARED", 01777), 0);
  // build_area works in the current directory, so the shared one has to be that.
  ASSERT_EQ(::chdir("SHARED"), 0);
  write_file("LIST.SRC", kList);
  ASSERT_EQ(::symlink("LIST.SRC", "FILES.BBS"), 0);
  // lchown gives away the link itself; chown would follow it and change the owner of "LIST.SRC".
  ASSERT_EQ(::lchown("FILES.BBS", 65534, 65534), 0);
  dos::set_protected_symlinks_for_tests(1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(build_area("", "D:\\SHARED"), AreaResult::kSkipped);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "FILES.BBS in D:\\SHARED is a link this user may not follow (another user's, in a "
            "shared directory): it is left as it stands.\n");
  dos::set_protected_symlinks_for_tests(-1);
  EXPECT_EQ(link_text("FILES.BBS"), "LIST.SRC");
  EXPECT_EQ(read_file("LIST.SRC"), kList);
  // The place of the list is settled before the locks and before the first write, so a refused
  // link leaves no new block behind either.
  EXPECT_FALSE(exists("FILES.TOP"));
  EXPECT_FALSE(exists("FILES.TMP"));
  ASSERT_EQ(::chdir(".."), 0);
}

// A pipe or a link of the user's own at these names ends the run with error 5, as
// NamesHoldingNoFileOfOursAreRefused shows. Another user's is left alone, and the run goes on
// under a numbered name.
TEST_F(BuildArea, AnotherUsersTemporaryOrTopIsPassedBy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's files";
  struct Case {
    const char* what;
    std::vector<const char*> planted;  // each another user's
    const char* top;                   // where the block goes
  };
  const Case cases[] = {
      {"a file at FILES.TMP", {"FILES.TMP"}, "FILES.TOP"},
      {"a link at FILES.TMP", {"FILES.TMP:link"}, "FILES.TOP"},
      {"a pipe at FILES.TMP", {"FILES.TMP:pipe"}, "FILES.TOP"},
      {"files at FILES.TMP and FILES.TMP.1", {"FILES.TMP", "FILES.TMP.1:link"}, "FILES.TOP"},
      {"a pipe at FILES.TOP", {"FILES.TOP:pipe"}, "FILES.TOP.1"},
  };
  for (const Case& c : cases) {
    // Rows plant numbered names as well, so the whole directory is emptied instead of a list of
    // names.
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::remove_all(entry.path());
    }
    write_file("FILES.BBS", kList);
    write_file("VICTIM", "keep me");
    std::vector<std::string> names;
    for (const char* spec : c.planted) {
      const std::string text = spec;
      // "FILES.TMP.1:link" gives the name "FILES.TMP.1" and the kind "link". Without a colon find
      // returns npos, so the name is the whole text, the kind stays empty and an ordinary file is
      // planted.
      const std::string name = text.substr(0, text.find(':'));
      const std::string kind =
          text.find(':') == std::string::npos ? "" : text.substr(text.find(':') + 1);
      if (kind == "link") {
        ASSERT_EQ(::symlink("VICTIM", name.c_str()), 0);
      } else if (kind == "pipe") {
        ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0);
      } else {
        write_file(name, "another user's");
      }
      // Works on the planted name itself, so VICTIM keeps its owner when the name is a link to it.
      ASSERT_EQ(::lchown(name.c_str(), 65534, 65534), 0);
      names.push_back(name);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(build_area(""), AreaResult::kDone) << c.what;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file("FILES.BBS"), rewritten_list()) << c.what;
    EXPECT_EQ(read_file(c.top), list_block()) << c.what;
    if (std::string(c.top) != "FILES.TOP") {
      EXPECT_EQ(err, "FILES.TOP is another user's: the new block is in FILES.TOP.1.\n") << c.what;
    } else {
      EXPECT_EQ(err, "") << c.what;
    }
    for (const std::string& name : names) {
      struct stat st;
      // The test runs as root, which no file permission would stop from removing or emptying these
      // names. That they are still there with their owner is the run's own doing.
      ASSERT_EQ(::lstat(name.c_str(), &st), 0) << c.what << ": " << name << " removed";
      EXPECT_EQ(st.st_uid, 65534u) << c.what;
      if (S_ISREG(st.st_mode)) {
        EXPECT_EQ(read_file(name), "another user's") << c.what;
      }
    }
    EXPECT_EQ(read_file("VICTIM"), "keep me") << c.what;
    for (const char* spare : {"FILES.TMP.1", "FILES.TMP.2"}) {
      // A numbered name that no row planted is the run's own temporary, and that has to be gone
      // once it was renamed over the list.
      if (std::find(names.begin(), names.end(), spare) == names.end()) {
        EXPECT_FALSE(exists(spare)) << c.what << ": " << spare << " left";
      }
    }
  }
}

TEST_F(BuildArea, AnAreaWhoseLockIsNotHadWithinTheWaitIsSkipped) {
  write_file("FILES.BBS", kList);
  const int other = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  // Held through a descriptor of the test's own, this lock conflicts with the one build_area asks
  // for. With a wait of 0 the area is skipped without delay.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  ::setenv("TOPLIST_LOCK_WAIT", "0", 1);
  for (const char* area : {"", "/srv/bbs/\x1b[2Jarea"}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(build_area("", area), AreaResult::kSkipped);
    const std::string where = *area == '\0' ? "this directory" : area;
    // Standard error is no terminal here: the bytes go as they are.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Another run works in " + where + ": FILES.BBS is left as it stands.\n");
    EXPECT_EQ(read_file("FILES.BBS"), kList);
    // The locks are taken before anything is written, so a skipped area does not get a new block
    // either.
    EXPECT_FALSE(exists("FILES.TOP"));
  }
  ::unsetenv("TOPLIST_LOCK_WAIT");
  ::close(other);
  // Closing the descriptor freed the lock, so the same area is worked on now and the skips have
  // left nothing in its way.
  EXPECT_EQ(build_area(""), AreaResult::kDone);
  EXPECT_EQ(read_file("FILES.BBS"), rewritten_list());
}

// An upload tool that opened the list for appending before the run replaced it, and
// writes its line right after the rename.
int g_late_fd = -1;
std::string g_late_line;
// Called at the check of the list. Opening it for appending changes nothing the check compares, so
// the run goes on and replaces the list while this descriptor still leads to the old one.
void open_late_writer() {
  g_late_fd = ::open("FILES.BBS", O_WRONLY | O_APPEND);
}
// By now the old file has lost its name, so these bytes reach the new list only when the run
// carries them over.
void write_late_line() {
  ASSERT_GE(g_late_fd, 0);
  ASSERT_EQ(::write(g_late_fd, g_late_line.data(), g_late_line.size()),
            static_cast<ssize_t>(g_late_line.size()));
}
// The close tells the run that nothing more can come from this writer, which lets it finish before
// the wait is over.
void write_late_line_and_close() {
  write_late_line();
  ::close(g_late_fd);
  g_late_fd = -1;
}

TEST_F(ChangingList, WhatComesToTheOldListAfterTheRenameIsAppendedToTheNewOne) {
  struct Case {
    const char* what;
    std::string list;
    std::string after;  // without the late line
    bool keeps_open;    // the tool keeps the old list open past the wait
  };
  const std::string entry = "A.ZIP        [04] a\r\n";
  const Case cases[] = {
      {"a list with a block", kList, rewritten_list(), false},
      {"behind a Ctrl-Z and its tail", entry + "\x1atail\r\n", entry + "\x1atail\r\n", false},
      {"a tool that keeps it open", kList, rewritten_list(), true},
  };
  for (const Case& c : cases) {
    write_file("FILES.BBS", c.list);
    g_checks = 0;
    // Lets the hook act at every check. The count of 1 below shows that the open descriptor was
    // not taken for a change that needs a new start.
    g_changes = -1;
    g_change = open_late_writer;
    // The line comes too late to be ranked: the block expected below still shows 2 files and 9
    // downloads, although 77 would be the highest counter.
    g_late_line = "LATE.ZIP     [77] written after the rename\r\n";
    set_list_replaced_hook(c.keeps_open ? write_late_line : write_late_line_and_close);
    ::testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(build_area(""), AreaResult::kDone) << c.what;
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string err = ::testing::internal::GetCapturedStderr();
    set_list_replaced_hook(nullptr);
    EXPECT_EQ(g_checks, 1) << c.what;
    // The late line goes to the very end of the new list, also behind a Ctrl-Z and its tail.
    EXPECT_EQ(read_file("FILES.BBS"), c.after + g_late_line) << c.what;
    if (c.keeps_open) {
      EXPECT_EQ(err,
                "FILES.BBS: a program still holds the replaced list open for writing; what it "
                "writes from now on is not in the new list.\n");
      // With the writer still there, the run waits its full time and then warns. What was written
      // up to then is in the new list all the same.
      EXPECT_GE(took, std::chrono::milliseconds(kLateWriterWaitMs));
      ::close(g_late_fd);
      g_late_fd = -1;
    } else {
      EXPECT_EQ(err, "") << c.what;
      EXPECT_LT(took, std::chrono::milliseconds(kLateWriterWaitMs)) << c.what;
    }
  }
}

}  // namespace
}  // namespace toplist
