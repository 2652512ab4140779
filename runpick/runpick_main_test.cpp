/*
 * Runs the whole program in a temporary directory with a console that has no terminal. Each test
 * writes menu files, queues the keys the chooser will read, and calls run(); the queue must be
 * filled first, since the run does not return between keys. What happened is then read from the
 * exit code, the screen, stderr and the files the chosen commands leave, mostly ran.out.
 */
#include "runpick_main.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "command.h"
#include "dos_env.h"
#include "dos_error.h"
#include "headless_console.h"
#include "menu_help.h"
#include "test_support.h"

namespace runpick {
namespace {

using dos::testing::read_file;
using dos::testing::write_file;

// These go through extended(), not key(): as plain characters 80 and 79 would be the letters "P"
// and "O".
constexpr int kDown = 80;
constexpr int kEnd = 79;

class RunpickMainTest : public ::testing::Test {
 protected:
  // The tester's own COMSPEC is removed so that it has no influence on the runs. "bin" plays the
  // program's directory, apart from the current one, so both steps of the menu search can be told
  // apart.
  void SetUp() override {
    ::unsetenv("COMSPEC");
    ::mkdir("bin", 0777);
    own_ = dir_.path() + "/bin/";
  }
  void TearDown() override { dos::set_child_hooks(nullptr, nullptr); }

  // Runs the program with `params`; gives its exit code.
  int run(const std::vector<std::string>& params) {
    // The program path need not exist: only its directory part is used, for the menu search.
    dos::set_params(params, own_ + "runpick");
    try {
      return runpick_main();
    } catch (const dos::ProgramExit& e) {
      // The help text and fatal errors leave by this exception, a normal run by returning 0; both
      // come out as a plain exit code.
      return e.code;
    }
  }

  dos::testing::ScopedTempDir dir_;
  std::string own_;
  dos::HeadlessConsole con_;
};

// The comment line is no entry, so "A: First" is the first item and "C: Copy the file" the last.
// Only C uses a macro and needs a file from "/F:".
const char kMenu[] =
    "; the board's tools\r\n"
    "A: First\r\n"
    "  echo first > ran.out\r\n"
    "B: Second\r\n"
    "  echo second > ran.out\r\n"
    "C: Copy the file\r\n"
    "  cp !.! copy.out\r\n";

TEST_F(RunpickMainTest, ShowsTheMenuAndRunsTheChosenEntry) {
  write_file("VC.MNU", kMenu);
  // The highlight starts on the first item; one step down and Enter choose B.
  con_.extended(kDown);
  con_.key(13);
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(read_file("ran.out"), "second\n");
  EXPECT_NE(::access("RUNPICK.BAT", F_OK), 0);
}

TEST_F(RunpickMainTest, EscRunsNothingAndLeavesTheBox) {
  write_file("VC.MNU", kMenu);
  con_.key(27);
  EXPECT_EQ(run({}), 0);
  EXPECT_NE(::access("ran.out", F_OK), 0);
  EXPECT_NE(::access("RUNPICK.BAT", F_OK), 0);
  EXPECT_NE(con_.row_text(3).find("   Program menu   "), std::string::npos);
  // Item k stands on row k + 3. substr counts from 0, so 9 is screen column 10, where the 60
  // columns of the item begin.
  EXPECT_EQ(con_.row_text(4).substr(9, 60), "A: First" + std::string(52, ' '));
  EXPECT_EQ(con_.row_text(6).substr(9, 60), "C: Copy the file" + std::string(44, ' '));
  EXPECT_EQ(con_.attr(10, 4), 0x0F);  // the highlight: white on black
  EXPECT_EQ(con_.attr(10, 5), 0x3F);  // the other rows: white on cyan
}

TEST_F(RunpickMainTest, FileOptionAndMenuNamedInAnyOrder) {
  write_file("VC.MNU", "Z: Not this one\r\n  echo wrong > ran.out\r\n");
  write_file("my.mnu", kMenu);
  write_file("notes.txt", "the notes");
  // End goes to the last item, C, whose command copies the file given with "/F:". Had VC.MNU been
  // taken, its single entry would have written ran.out.
  con_.extended(kEnd);
  con_.key(13);
  EXPECT_EQ(run({"/F:notes.txt", "MY.MNU"}), 0);
  EXPECT_EQ(read_file("copy.out"), "the notes");
  EXPECT_NE(::access("ran.out", F_OK), 0);
}

TEST_F(RunpickMainTest, MenuSearchFallsBackToTheProgramsDirectory) {
  write_file("bin/NC.MNU", "Own\r\n  echo own > ran.out\r\n");
  con_.key(13);
  // A named menu that does not exist is passed over, with one line saying so; "/F:"
  // has no say in the search.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"NOPE\x1b[2J.MNU", "/F:bin/other.txt"}), 0);
  // The escape character in the name is shown as "?", so the message cannot clear the screen it is
  // written to.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "runpick: menu file NOPE?[2J.MNU not found\n");
  EXPECT_EQ(read_file("ran.out"), "own\n");
  // One found says nothing.
  write_file("MY.MNU", "Mine\r\n  echo mine > ran.out\r\n");
  con_.key(13);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"my.mnu"}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(read_file("ran.out"), "mine\n");
}

TEST_F(RunpickMainTest, AMenuWithoutEntriesDrawsNothing) {
  // A body line with no title above it belongs to no entry: read_entries returns an empty list and
  // the run ends before the chooser.
  write_file("NC.MNU", "; only a comment\r\n  echo body > ran.out\r\n");
  EXPECT_EQ(run({}), 0);  // no key is scripted: none may be read
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(con_.row_text(row), std::string(80, ' '));
  EXPECT_NE(::access("ran.out", F_OK), 0);
}

TEST_F(RunpickMainTest, HelpTextAndExitCode8) {
  write_file("VC.MNU", kMenu);
  // A usable menu is present, so 8 can come only from the options. In the last case "x" is first
  // taken as the menu file, but help is handled before that name is looked up.
  const std::vector<std::vector<std::string>> asks = {{"?"}, {"-h"}, {"/H"}, {"\\?"}, {"x", "/?"}};
  for (const auto& params : asks) {
    dos::HeadlessConsole& con = con_;
    // Clearing also brings the cursor home, so help line i lands on row i + 1.
    con.console().clear_screen();
    EXPECT_EQ(run(params), 8) << params.back();
    const auto& lines = menu_help_lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string row = con.row_text(static_cast<int>(i) + 1);
      EXPECT_EQ(row, lines[i] + std::string(80 - lines[i].size(), ' ')) << i;
      EXPECT_EQ(con.attr(1, static_cast<int>(i) + 1), 0x07);
    }
  }
  // No menu anywhere gives the help text too.
  ::unlink("VC.MNU");
  EXPECT_EQ(run({}), 8);
}

TEST_F(RunpickMainTest, AFifoAtAnyNameNeverHoldsTheRun) {
  // A FIFO is no file for the file probe: as a menu it is passed over, at the batch
  // file's name it is not the left-over batch file and keeps the name from being free.
  struct Case {
    const char* what;
    std::vector<const char*> fifos;
    std::vector<std::string> params;
    int code;
    const char* ran;  // what ran.out holds; nothing: no command ran
    const char* report;
  } cases[] = {
      {"the only menu", {"VC.MNU"}, {}, 8, nullptr, ""},
      {"the named menu",
       {"my.mnu"},
       {"my.mnu"},
       8,
       nullptr,
       "runpick: menu file my.mnu not found\n"},
      {"VC.MNU before NC.MNU", {"VC.MNU"}, {}, 0, "nc\n", ""},
      {"the batch file",
       {"RUNPICK.BAT"},
       {},
       5,
       nullptr,
       "Runtime error 5 at create RUNPICK.BAT.\n"},
  };
  for (const Case& c : cases) {
    write_file("NC.MNU", "NC\r\n  echo nc > ran.out\r\n");
    // The cases that expect 8 need a directory with no regular menu file at all; otherwise the
    // search would fall back to NC.MNU and run it.
    if (c.code == 8) ::unlink("NC.MNU");
    for (const char* name : c.fifos) ASSERT_EQ(::mkfifo(name, 0600), 0) << c.what;
    // Only the cases that get as far as the chooser need this Enter.
    con_.key(13);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(c.params), c.code) << c.what;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report) << c.what;
    if (c.ran != nullptr) {
      EXPECT_EQ(read_file("ran.out"), c.ran) << c.what;
    } else {
      EXPECT_NE(::access("ran.out", F_OK), 0) << c.what;
    }
    for (const char* name : c.fifos) {
      struct stat st;
      // The FIFO must still be there and still be a FIFO: the run neither deleted it nor put a
      // file in its place. It is then removed, as mkfifo fails on a name in use.
      EXPECT_TRUE(::lstat(name, &st) == 0 && S_ISFIFO(st.st_mode)) << c.what << ": " << name;
      ::unlink(name);
    }
    ::unlink("ran.out");
    ::unlink("NC.MNU");
    con_.console().clear_screen();
  }
}

}  // namespace
}  // namespace runpick
