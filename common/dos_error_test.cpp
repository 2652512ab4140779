/*
 * Checks how a failure becomes text, a recorded code or the end of the program. The report line,
 * the reason line and the errno mapping are compared as plain values; the fatal path is followed
 * in the same process, because a fatal error throws ProgramExit and run_main turns that into an
 * exit code. The recorded error, the cleanup hook and the two names are process-wide, so the
 * fixture or the test that set them puts them back.
 */
#include "dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "dos_file.h"
#include "test_support.h"

namespace dos {
namespace {

int g_cleanups = 0;
void count_cleanup() {
  ++g_cleanups;
}

class DosErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reading the result clears it; an error left by an earlier test would turn the file
    // operations here into no-ops.
    io_result();
    g_cleanups = 0;
  }
  void TearDown() override {
    set_fatal_cleanup(nullptr);
    io_result();
  }
  testing::ScopedTempDir dir_;
};

TEST_F(DosErrorTest, ReportText) {
  EXPECT_EQ(fatal_report(2, "open FILECFG.PRO"), "Runtime error 2 at open FILECFG.PRO.");
  EXPECT_EQ(fatal_report(203, "heap"), "Runtime error 203 at heap.");
  // ESC and BEL each become one '?' and the printable rest of the two sequences stays, so the
  // place keeps its length.
  EXPECT_EQ(fatal_report(2, "open \x1b]0;T\a\x1b[2JX.MNU"),
            "Runtime error 2 at open ?]0;T??[2JX.MNU.");
}

TEST_F(DosErrorTest, ReportShowsControlBytesAsQuestionMarks) {
  // The literal is split because a hex escape takes in every hex digit behind it, and the B of
  // B.MOD is one.
  EXPECT_EQ(fatal_report(2,
                         "open A\x1b]0;owned\x07"
                         "B.MOD"),
            "Runtime error 2 at open A?]0;owned?B.MOD.");
}

TEST_F(DosErrorTest, ReasonLineNamesTheProgramTheFileAndTheCause) {
  // Holds only while the other tests put the program name back to empty.
  EXPECT_EQ(fatal_reason(2, "open DIRS.LST", ENOENT), "") << "no program name set yet";
  set_program_name("toplist");
  set_typed_name("SONG.MOD", "song.mod");
  struct Case {
    int code;
    // The first word is the verb and is dropped; the rest is the name, spaces included, so "read
    // DATA BIN" gives DATA BIN.
    std::string place;
    int err;
    std::string line;
  } cases[] = {
      {2, "open DIRS.LST", ENOENT, "toplist: DIRS.LST: No such file or directory"},
      {5, "open music", EISDIR, "toplist: music: Is a directory"},
      {5, "open secret.txt", EACCES, "toplist: secret.txt: Permission denied"},
      {3, "open a/b/c", ENOENT, "toplist: a/b/c: No such file or directory"},
      {101, "write FILES.TMP", ENOSPC, "toplist: FILES.TMP: No space left on device"},
      {100, "read DATA BIN", EIO, "toplist: DATA BIN: Input/output error"},
      {101, "write standard output", EPIPE, "toplist: standard output: Broken pipe"},
      // The user's spelling of a name the program upper-cased.
      {2, "open SONG.MOD", ENOENT, "toplist: song.mod: No such file or directory"},
      // An errno that cannot have caused the code is left over: the code speaks.
      {100, "read SONG.MOD", ENOENT, "toplist: song.mod: Unexpected end of file"},
      {5, "create RUNPICK.BAT", 0, "toplist: RUNPICK.BAT: Permission denied"},
      {15, "open X:FILE", ENOENT, "toplist: X:FILE: No such drive"},
      {2, "open \x1b[2JA", ENOENT, "toplist: ?[2JA: No such file or directory"},
      {203, "heap", ENOMEM, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fatal_reason(c.code, c.place, c.err), c.line) << c.place;
  }
  // Other tests compare the whole of stderr and expect no reason line, which appears once a
  // program name is set.
  set_typed_name("", "");
  set_program_name("");
}

TEST_F(DosErrorTest, ErrnoMapping) {
  struct Case {
    int err;
    // Taken when the errno decides nothing: EIO stays 100 or 101 as passed in, while ENOSPC gives
    // 101 even with a fallback of 100.
    int fallback;
    int code;
  } cases[] = {
      {ENOENT, 100, 2},   {ENOTDIR, 100, 3}, {EMFILE, 100, 4},   {ENFILE, 100, 4},
      {EACCES, 100, 5},   {EPERM, 100, 5},   {EROFS, 101, 5},    {EISDIR, 101, 5},
      {ENOSPC, 100, 101}, {EFBIG, 100, 101}, {EDQUOT, 100, 101}, {EIO, 100, 100},
      {EIO, 101, 101},    {EBADF, 100, 103}, {0, 100, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos_code_from_errno(c.err, c.fallback), c.code) << "errno " << c.err;
  }
}

TEST_F(DosErrorTest, TestedFailureIsRecordedFirstOneWinsAndReadingClears) {
  testing::write_file("HERE.TXT", "line\r\n");
  TestedIo tested;
  TextFile f;
  f.open_read("MISSING.TXT");
  EXPECT_TRUE(io_error_pending());
  // While the error is recorded nothing happens, not even the open of a good file.
  f.open_read("HERE.TXT");
  EXPECT_FALSE(f.is_open());
  // The first failure stays: the result below is 2, from the missing file, and not 5.
  report_io_error(5, "later failure");
  EXPECT_EQ(io_result(), 2);
  EXPECT_FALSE(io_error_pending());
  EXPECT_EQ(io_result(), 0);
  f.open_read("HERE.TXT");
  EXPECT_TRUE(f.is_open());
  EXPECT_EQ(f.read_line(), "line");
  EXPECT_EQ(io_result(), 0);
}

TEST_F(DosErrorTest, ScopesNestAndAFailureAfterTheLastIsFatal) {
  {
    TestedIo outer;
    { TestedIo inner; }
    // Had the end of the inner scope switched recording off, this would throw ProgramExit.
    report_io_error(3, "inner gone, outer still tests");
    EXPECT_EQ(io_result(), 3);
  }
  ::testing::internal::CaptureStderr();
  try {
    // No TestedIo is alive here, so the report is printed and leaves by exception; coming back is
    // the failure.
    report_io_error(101, "write FILES.TMP");
    ADD_FAILURE() << "no ProgramExit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 101);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Runtime error 101 at write FILES.TMP.\n");
}

int open_missing_config() {
  TextFile f;
  f.open_read("FILECFG.PRO");
  return 0;
}

TEST_F(DosErrorTest, FatalReportIsFollowedByTheReasonLine) {
  set_program_name("areahop");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_main(open_missing_config), 2);
  EXPECT_EQ(
      ::testing::internal::GetCapturedStderr(),
      "Runtime error 2 at open FILECFG.PRO.\nareahop: FILECFG.PRO: No such file or directory\n");
  // An errno handed to the report wins over errno as it stands.
  ::testing::internal::CaptureStderr();
  errno = ENOENT;
  EXPECT_THROW(fatal_error(5,
                           "open \x1b]2;t\x07"
                           "dir",
                           EISDIR),
               ProgramExit);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Runtime error 5 at open ?]2;t?dir.\nareahop: ?]2;t?dir: Is a directory\n");
  set_program_name("");
}

TEST_F(DosErrorTest, RunMainTurnsFatalErrorIntoExitCodeAfterCleanup) {
  set_fatal_cleanup(count_cleanup);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_main(open_missing_config), 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Runtime error 2 at open FILECFG.PRO.\n");
  EXPECT_EQ(g_cleanups, 1);  // once, though both the report and run_main end steps run it
  // A fatal report outside run_main (a test catching ProgramExit) runs the hook each time.
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(fatal_error(5, "one"), ProgramExit);
  EXPECT_THROW(fatal_error(5, "two"), ProgramExit);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_cleanups, 3);
}

TEST_F(DosErrorTest, RunMainRunsCleanupOnEveryWayOut) {
  set_fatal_cleanup(count_cleanup);
  EXPECT_EQ(run_main([] { return 7; }), 7);
  EXPECT_EQ(g_cleanups, 1);
  // The return type is spelled out because a body without a return statement would be deduced as
  // void.
  EXPECT_EQ(run_main([]() -> int { end_program(255); }), 255);
  EXPECT_EQ(g_cleanups, 2);
  // A runtime_error reaches the caller instead of becoming a code, but the hook has run by then.
  EXPECT_THROW(run_main([]() -> int { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_EQ(g_cleanups, 3);
}

TEST_F(DosErrorTest, AnUnmetHeapRequestAnywhereIsFatal203) {
  set_fatal_cleanup(count_cleanup);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_main([]() -> int { throw std::bad_alloc(); }), 203);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Runtime error 203 at heap.\n");
  EXPECT_EQ(g_cleanups, 1);
}

TEST_F(DosErrorTest, FatalErrorEndsTheProcessWithTheCode) {
  // Runs in a child process, so the exit does not end the tests; the anchors demand that stderr
  // holds this one line and nothing more.
  EXPECT_EXIT(std::exit(run_main(open_missing_config)), ::testing::ExitedWithCode(2),
              "^Runtime error 2 at open FILECFG\\.PRO\\.\n$");
}

}  // namespace
}  // namespace dos
