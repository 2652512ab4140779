/*
 * Checks the top-ten program from its parameter to the bytes it leaves on disk. The first tests
 * call the parameter and directory-line helpers directly. The rest go through a fixture that
 * writes FILES.BBS and DIRS.LST into a temporary directory, runs toplist_main in the same process,
 * and compares exit code, captured output and FILES.TOP. Where an area must stay untouched, it is
 * given a usable list, so a wrong visit would show up as a FILES.TOP there. Parameters, output
 * capture and drive state outlive a single run, so the fixture sets or resets them around each
 * test.
 */
#include "toplist_main.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "dos_env.h"
#include "dos_error.h"
#include "dos_path.h"
#include "linux_options.h"
#include "output.h"
#include "test_support.h"
#include "toplist_test_support.h"

namespace toplist {
namespace {

using dos::testing::read_file;
using dos::testing::ScopedTempDir;
using dos::testing::write_file;
using testing::expected_block;
using testing::ranked;

// The first five help lines only. The sixth holds the version, so the help test checks its shape
// and not its text.
const char kHelp[] =
    "Top 10 in FILES.BBS\r\n"
    "/?, /H : this page\r\n"
    "/T     : space is beginning character of top ten\r\n"
    "/Ts    : 's' is beginning character of top ten\r\n"
    "\r\n";

// The counter is 04, so an area holding just this entry is expected to total 1 file and 4
// downloads.
const char kEntry[] = "A.ZIP        [04] a";

// A relative name is looked up in the current directory, and a multiple mode run changes that;
// tests that make such a run therefore check full paths.
bool exists(const std::string& name) {
  return ::access(name.c_str(), F_OK) == 0;
}

class ToplistMain : public ::testing::Test {
 protected:
  void SetUp() override {
    // The capture holds a pointer to output_, so TearDown must take it back before the fixture and
    // its string are destroyed.
    set_output_capture(&output_);
    dos::reset_drive_state();
  }
  void TearDown() override {
    set_output_capture(nullptr);
    dos::reset_drive_state();
    ::unsetenv("DOS_DRIVE_X");
  }

  // Clears the output first, so a test with several runs sees only the last one. Fatal errors come
  // back as the exit code too, which lets a test go on after them. An empty string is still passed
  // as a parameter.
  int run(const std::string& parameter) {
    output_.clear();
    dos::set_params({parameter});
    return dos::run_main(toplist_main);
  }

  ScopedTempDir dir_;
  std::string output_;
};

TEST(LinePrefix, ComesFromTheSecondAndThirdCharacters) {
  // Two blanks are added before the look-up: "/T" becomes "/T" and two blanks, whose third
  // character is a blank, giving three blanks. "T" alone has a blank in second place and gives no
  // prefix. The first character is not looked at, so "xT!" counts as well.
  const std::pair<const char*, const char*> cases[] = {
      {"/T", "   "}, {"/Ts", " s "}, {"-tX", " X "}, {"xT!", " ! "},    {"/Tabc", " a "}, {"/", ""},
      {"", ""},      {"/X", ""},     {"T", ""},      {"@Tlist", " l "}, {"@list", ""},
  };
  for (const auto& [parameter, prefix] : cases) {
    EXPECT_EQ(line_prefix_for(parameter), prefix) << parameter;
  }
}

TEST(DirectoryLine, NeedsDriveColonAndBackslashOrIsAHostDirectory) {
  EXPECT_TRUE(is_directory_line("/srv/bbs/files"));
  EXPECT_TRUE(is_directory_line("/"));
  // The explicit length keeps the NUL and the "x" in the view. Built from the bare literal it
  // would end at "/srv" and be accepted.
  EXPECT_FALSE(is_directory_line(std::string_view("/srv\0x", 6)));
  EXPECT_FALSE(is_directory_line("srv/bbs"));
  EXPECT_TRUE(is_directory_line("D:\\BBS\\FILES"));
  EXPECT_TRUE(is_directory_line("d:\\"));
  EXPECT_FALSE(is_directory_line("C:"));
  EXPECT_FALSE(is_directory_line("C:BBS"));
  EXPECT_FALSE(is_directory_line(";:\\comment"));
  EXPECT_FALSE(is_directory_line(" :\\x"));
  EXPECT_FALSE(is_directory_line(""));
  EXPECT_FALSE(is_directory_line("D:/BBS"));
  EXPECT_FALSE(is_directory_line(std::string_view("D:\\A\0B", 6)));
  EXPECT_FALSE(is_directory_line(std::string_view("D:\\A\0", 5)));
}

TEST_F(ToplistMain, EveryHelpPairShowsHelpAndTouchesNothing) {
  // With a list present, a run that went on to build the area would leave a FILES.TOP, so the
  // absence checked below means something.
  write_file("FILES.BBS", std::string(kEntry) + "\r\n");
  for (char first : {'-', '/', '?'}) {
    for (char second : {'?', 'H', 'h'}) {
      const std::string parameter{first, second};
      EXPECT_EQ(run(parameter), 8) << parameter;
      // This has to be an ASSERT: the substr below throws when the output is shorter than kHelp.
      ASSERT_TRUE(output_.starts_with(kHelp)) << parameter;
      // The sixth line is the maker's notice, then nothing more.
      const std::string rest = output_.substr(sizeof(kHelp) - 1);
      EXPECT_FALSE(rest.empty());
      // The first line end found is also the last two characters, so exactly one line follows.
      EXPECT_EQ(rest.find("\r\n"), rest.size() - 2);
    }
  }
  EXPECT_FALSE(exists("FILES.TOP"));
  EXPECT_FALSE(exists("FILES.TMP"));
  // Comes after the file checks because "+?" is no help request: this run works on the area.
  EXPECT_FALSE(ToplistMain::run("+?") == 8);
}

TEST_F(ToplistMain, OptionsRunOneAreaWithTheirPrefix) {
  const std::pair<const char*, const char*> cases[] = {
      {"/Ts", " s "}, {"/T", "   "}, {"-tx", " x "}, {"/X", ""}, {"/", ""}, {"", ""}, {"x", ""},
  };
  for (const auto& [parameter, prefix] : cases) {
    write_file("FILES.BBS", std::string(kEntry) + "\r\n");
    EXPECT_EQ(run(parameter), 0) << parameter;
    // The prefix stands before empty slots too: "/Ts" gives " s " and the entry in rank 1, then
    // nine lines of " s  [Empty.ToP]".
    EXPECT_EQ(read_file("FILES.TOP"), expected_block(ranked(prefix, {kEntry}), 1, 4)) << parameter;
    EXPECT_FALSE(exists("FILES.TMP"));
  }
}

TEST_F(ToplistMain, MultipleModeWorksThroughTheDirectoryLines) {
  ASSERT_EQ(::setenv("DOS_DRIVE_X", dir_.path().c_str(), 1), 0);
  ASSERT_EQ(::mkdir("Areas", 0755), 0);
  ASSERT_EQ(::mkdir("Areas/util", 0755), 0);
  ASSERT_EQ(::mkdir("Areas/games", 0755), 0);
  ASSERT_EQ(::mkdir("Areas/empty", 0755), 0);
  write_file("Areas/util/FILES.BBS", std::string(kEntry) + "\r\n");
  write_file("Areas/games/files.bbs", "G.ZIP        [07] g\r\n");
  // The first four lines are no directory lines (a comment, an empty line, one of two characters,
  // one with a leading blank), so they must leave no "Dir:" text. The other five are each
  // announced.
  write_file("DIRS.LST",
             "; the areas\r\n"
             "\r\n"
             "X:\r\n"
             " X:\\AREAS\\UTIL\r\n"
             "X:\\AREAS\\UTIL\r\n"
             "X:\\AREAS\\MISSING\r\n"
             "X:\\AREAS\\EMPTY\r\n"
             "Q:\\NO\\DRIVE\r\n"
             "x:\\areas\\games");  // the last line has no line end
  // Missing directories and an area without a list do not count as skipped, so the code stays 0.
  EXPECT_EQ(run("@" + dir_.path() + "/DIRS.LST"), 0);
  // "Dir:" text ends in a lone CR, so the next text overwrites it on a screen. "Dir not found" is
  // preceded by an empty line, which makes the sequence CR CR LF.
  EXPECT_EQ(output_, "Multiple mode \xF0 file: @" + dir_.path() +
                         "/DIRS.LST\r\n"
                         "Dir: X:\\AREAS\\UTIL\r"
                         "Dir: X:\\AREAS\\MISSING\r\r\nDir not found\r\n"
                         "Dir: X:\\AREAS\\EMPTY\rFILES.BBS not found!\r\n"
                         "Dir: Q:\\NO\\DRIVE\r\r\nDir not found\r\n"
                         "Dir: x:\\areas\\games\r");
  const std::string util = dir_.path() + "/Areas/util/";
  const std::string games = dir_.path() + "/Areas/games/";
  EXPECT_EQ(read_file(util + "FILES.TOP"), expected_block(ranked("", {kEntry}), 1, 4));
  EXPECT_EQ(read_file(games + "FILES.TOP"),
            expected_block(ranked("", {"G.ZIP        [07] g"}), 1, 7));
  EXPECT_TRUE(exists(games + "files.bbs"));
  EXPECT_FALSE(exists(games + "FILES.TMP"));
  EXPECT_FALSE(exists(dir_.path() + "/Areas/empty/FILES.TOP"));
  // The run ends in the last directory it changed to.
  EXPECT_EQ(dos::current_host_dir() + "/", games);
}

TEST_F(ToplistMain, LongDirectoryLineIsChangedToUncut) {
  // The first 255 characters of the line name its parent, which holds a list too; only
  // the directory that the whole line names is worked on.
  ASSERT_EQ(::setenv("DOS_DRIVE_X", dir_.path().c_str(), 1), 0);
  // "X:\" is 3 characters and the name 252, together 255, so the cut falls exactly before "\SUB".
  const std::string parent = "P" + std::string(251, 'd');
  ASSERT_EQ(::mkdir(parent.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((parent + "/SUB").c_str(), 0755), 0);
  const std::string parent_list = "P.ZIP        [05] parent\r\n";
  write_file(parent + "/FILES.BBS", parent_list);
  write_file(parent + "/SUB/FILES.BBS", std::string(kEntry) + "\r\n");
  const std::string line = "X:\\" + parent + "\\SUB";
  ASSERT_EQ(line.substr(0, 255), "X:\\" + parent);
  write_file("DIRS.LST", line + "\r\n");
  EXPECT_EQ(run("@" + dir_.path() + "/DIRS.LST"), 0);
  // The text shown keeps its cut.
  EXPECT_EQ(output_, "Multiple mode \xF0 file: @" + dir_.path() +
                         "/DIRS.LST\r\nDir: " + line.substr(0, 255) + "\r");
  EXPECT_EQ(read_file(dir_.path() + "/" + parent + "/SUB/FILES.TOP"),
            expected_block(ranked("", {kEntry}), 1, 4));
  EXPECT_FALSE(exists(dir_.path() + "/" + parent + "/FILES.TOP"));
  EXPECT_EQ(read_file(dir_.path() + "/" + parent + "/FILES.BBS"), parent_list);
}

TEST_F(ToplistMain, DirectoryLineCutByTheReadIsNotFound) {
  // A line of more than a mebibyte is read cut. Whole, "X:\\AB" and its slashes would
  // name AB; cut, it names no directory, and the LF-ended line before it is one of its
  // own.
  ASSERT_EQ(::setenv("DOS_DRIVE_X", dir_.path().c_str(), 1), 0);
  for (const char* area : {"A", "AB"}) {
    ASSERT_EQ(::mkdir(area, 0755), 0);
    write_file(std::string(area) + "/FILES.BBS", std::string(kEntry) + "\r\n");
  }
  // Repeats the value of kDirectoryLineLimit, which is local to toplist_main.cpp. The line is 5
  // characters longer than this, hence over the limit.
  const std::size_t limit = std::size_t{1} << 20;
  write_file("DIRS.LST", "X:\\NONE\nX:\\AB" + std::string(limit, '/') + "\r\n");
  EXPECT_EQ(run("@DIRS.LST"), 0);
  // The text shown is cut to 255: the 5 characters of "X:\AB" and 250 slashes.
  EXPECT_EQ(output_,
            "Multiple mode \xF0 file: @DIRS.LST\r\nDir: X:\\NONE\r\r\nDir not found\r\n"
            "Dir: X:\\AB" +
                std::string(250, '/') + "\r\r\nDir not found\r\n");
  EXPECT_FALSE(exists(dir_.path() + "/A/FILES.TOP"));
  EXPECT_FALSE(exists(dir_.path() + "/AB/FILES.TOP"));
}

TEST_F(ToplistMain, MissingDirectoryListIsFatal) {
  EXPECT_EQ(run("@NOLIST.LST"), 2);
  // The heading is written before the list is opened, so it appears even though the run ends at
  // the open.
  EXPECT_EQ(output_, "Multiple mode \xF0 file: @NOLIST.LST\r\n");
}

TEST_F(ToplistMain, DirectoryLinesMayEndWithALoneLineFeed) {
  ASSERT_EQ(::setenv("DOS_DRIVE_X", dir_.path().c_str(), 1), 0);
  ASSERT_EQ(::mkdir("A", 0755), 0);
  ASSERT_EQ(::mkdir("B", 0755), 0);
  write_file("A/FILES.BBS", std::string(kEntry) + "\r\n");
  write_file("B/FILES.BBS", "B.ZIP        [09] b\r\n");
  write_file("DIRS.LST", "; written on Linux\nX:\\A\n\nX:\\B\n");
  EXPECT_EQ(run("@" + dir_.path() + "/DIRS.LST"), 0);
  EXPECT_EQ(output_, "Multiple mode \xF0 file: @" + dir_.path() +
                         "/DIRS.LST\r\n"
                         "Dir: X:\\A\r"
                         "Dir: X:\\B\r");
  EXPECT_EQ(read_file(dir_.path() + "/A/FILES.TOP"), expected_block(ranked("", {kEntry}), 1, 4));
  EXPECT_EQ(read_file(dir_.path() + "/B/FILES.TOP"),
            expected_block(ranked("", {"B.ZIP        [09] b"}), 1, 9));
}

TEST_F(ToplistMain, HostDirectoriesAsLsWritesThem) {
  // `ls -d "$PWD"/areas/*` writes absolute host paths, LF after each; CR LF works too.
  ASSERT_EQ(::mkdir("A", 0755), 0);
  ASSERT_EQ(::mkdir("B", 0755), 0);
  write_file("A/FILES.BBS", std::string(kEntry) + "\r\n");
  write_file("B/FILES.BBS", "B.ZIP        [09] b\r\n");
  const std::string a = dir_.path() + "/A";
  const std::string b = dir_.path() + "/B";
  // Mixes both line ends, and puts a missing directory between two good ones to show that the run
  // carries on after it.
  write_file("DIRS.LST", a + "\n" + dir_.path() + "/NONE\r\n" + b + "\r\n");
  EXPECT_EQ(run("@DIRS.LST"), 0);
  EXPECT_EQ(output_, "Multiple mode \xF0 file: @DIRS.LST\r\nDir: " + a + "\rDir: " + dir_.path() +
                         "/NONE\r\r\nDir not found\r\nDir: " + b + "\r");
  EXPECT_EQ(read_file(a + "/FILES.TOP"), expected_block(ranked("", {kEntry}), 1, 4));
  EXPECT_EQ(read_file(b + "/FILES.TOP"), expected_block(ranked("", {"B.ZIP        [09] b"}), 1, 9));
}

TEST_F(ToplistMain, DirectoryLineHoldingANulIsIgnored) {
  // Cut at its NUL, each line would name the area A; whole, it names none.
  ASSERT_EQ(::setenv("DOS_DRIVE_X", dir_.path().c_str(), 1), 0);
  ASSERT_EQ(::mkdir("A", 0755), 0);
  ASSERT_EQ(::mkdir("B", 0755), 0);
  const std::string a_list = std::string(kEntry) + "\r\n";
  write_file("A/FILES.BBS", a_list);
  write_file("B/FILES.BBS", "B.ZIP        [09] b\r\n");
  const char dirs[] = "X:\\A\0\\SUB\r\nX:\\A\0\r\nX:\\B\r\n";
  // The size is passed because a string built from the pointer alone would stop at the first NUL;
  // the 1 taken off is the literal's own terminator.
  write_file("DIRS.LST", std::string(dirs, sizeof dirs - 1));
  EXPECT_EQ(run("@DIRS.LST"), 0);
  EXPECT_EQ(output_, "Multiple mode \xF0 file: @DIRS.LST\r\nDir: X:\\B\r");
  EXPECT_FALSE(exists(dir_.path() + "/A/FILES.TOP"));
  EXPECT_EQ(read_file(dir_.path() + "/A/FILES.BBS"), a_list);
  EXPECT_TRUE(exists(dir_.path() + "/B/FILES.TOP"));
}

TEST_F(ToplistMain, APipeAsTheDirectoryListIsRefusedAtOnce) {
  // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo("DIRS.LST", 0644), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run("@DIRS.LST"), 5);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Runtime error 5 at open DIRS.LST.\n");
  EXPECT_EQ(output_, "Multiple mode \xF0 file: @DIRS.LST\r\n");
}

TEST_F(ToplistMain, ALinkInThePlaceOfTheTemporaryFileIsRefused) {
  const std::string list = std::string(kEntry) + "\r\n";
  write_file("FILES.BBS", list);
  write_file("VICTIM", "keep me");
  // Writing through the link would overwrite VICTIM, so its content shows whether the link was
  // followed.
  ASSERT_EQ(::symlink("VICTIM", "FILES.TMP"), 0);
  EXPECT_EQ(run(""), 5);
  EXPECT_EQ(read_file("VICTIM"), "keep me");
  EXPECT_EQ(read_file("FILES.BBS"), list);
}

TEST_F(ToplistMain, AfterTheEndOfOptionsTheParameterIsNoOption) {
  for (const char* parameter : {"/?", "-h", "/Ts"}) {
    write_file("FILES.BBS", std::string(kEntry) + "\r\n");
    // Set before run(), whose set_params call must leave the mark in place. It is put back right
    // after the run, so that later tests see their parameters as options again.
    dos::set_first_operand(1);
    const int code = run(parameter);
    dos::set_first_operand(0);
    EXPECT_EQ(code, 0) << parameter;
    EXPECT_FALSE(output_.starts_with(kHelp)) << parameter;
    // For "/Ts" this is the telling check: taken as an option it would put " s " before each
    // ranked line.
    EXPECT_EQ(read_file("FILES.TOP"), expected_block(ranked("", {kEntry}), 1, 4)) << parameter;
  }
}

}  // namespace
}  // namespace toplist
