/*
 * Drives the whole program through areahop_main on a headless console, with a scratch directory
 * that holds the configuration and the drive directories. A test queues its keys first, because
 * the run reads them, then calls run() and compares the exit code, the screen, the captured
 * streams and the hand-over file. The fixture sets the environment for the usual case, and a test
 * that needs another value lays its own ScopedEnv over it.
 */
#include "areahop_main.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "area_help.h"
#include "areahop_test_support.h"
#include "console.h"
#include "dos_env.h"
#include "dos_error.h"
#include "dos_path.h"
#include "headless_console.h"
#include "linux_options.h"
#include "test_support.h"

namespace areahop {
namespace {

using testing::ComspecRecorder;
using testing::ScopedEnv;

// An extended key code, so it goes to extended(); key() takes plain codes such as 13 for Enter and
// 27 for Esc.
constexpr int kDown = 80;

// umask() can only be read by setting it, so the mask is 0 for a moment and then put back. A file
// created by another thread in between would get no mask.
mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Screen rows come padded with blanks to 80 columns. Only the right end is cut, since some help
// lines begin with blanks; a row of blanks alone gives an empty string.
std::string trimmed(const std::string& row) {
  const std::size_t end = row.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : row.substr(0, end + 1);
}

// Member order matters: dir_ must stay first, because the drive paths and cd_file_ are built from
// it, and the ScopedEnv members in turn use those strings.
class AreahopRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Done before and after each test, so that no drive state passes from one test to the next.
    dos::reset_drive_state();
    // Lower case on the host, upper case in the configuration: E:\FILES\UTIL has to come out as
    // drive_e/files/util.
    std::filesystem::create_directories(drive_e_dir_ + "/files/util");
    std::filesystem::create_directories(drive_e_dir_ + "/games");
    std::filesystem::create_directories(drive_d_dir_ + "/bbs/util");
    // The order decides which keys pick what: Enter alone takes Games, Down and Enter take
    // Utilities, End and Enter take Lost.
    dos::testing::write_file(
        dir_.path() + "/FILECFG.PRO",
        testing::config_of(
            {{"Games", "E:\\GAMES"}, {"Utilities", "E:\\FILES\\UTIL"}, {"Lost", "Q:\\NOWHERE"}}));
  }
  void TearDown() override { dos::reset_drive_state(); }

  // Runs areahop_main and returns its exit code, whichever way it ended.
  int run(const std::vector<std::string>& params) {
    // Operands only, without a program name: the first element is what areahop_main reads as
    // param_str(1), the second is the map file.
    dos::set_params(params);
    try {
      return areahop_main();
    } catch (const dos::ProgramExit& e) {
      return e.code;
    }
  }

  std::string cd_file_contents() const { return dos::testing::read_file(cd_file_); }

  dos::testing::ScopedTempDir dir_;
  std::string drive_e_dir_ = dir_.path() + "/drive_e";
  std::string drive_d_dir_ = dir_.path() + "/drive_d";
  std::string cd_file_ = dir_.path() + "/cd.out";
  ScopedEnv drive_e_{"DOS_DRIVE_E", drive_e_dir_.c_str()};
  ScopedEnv drive_d_{"DOS_DRIVE_D", drive_d_dir_.c_str()};
  // nullptr leaves the variable unset, whatever the environment of the test run holds. Drive Q
  // must have no mapping for the unreachable area, and without COMSPEC no command runs.
  ScopedEnv drive_q_{"DOS_DRIVE_Q", nullptr};
  ScopedEnv no_comspec_{"COMSPEC", nullptr};
  ScopedEnv cd_env_{"AREAHOP_CD_FILE", cd_file_.c_str()};
  dos::HeadlessConsole console_;
};

TEST_F(AreahopRun, NoParametersShowTheHelpWithExitCodeEight) {
  EXPECT_EQ(run({}), 8);
  const auto& lines = area_help_lines();
  ASSERT_EQ(lines.size(), 20u);
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(trimmed(console_.row_text(int(i) + 1)), lines[i]);
  // The fixed lines, byte for byte.
  EXPECT_EQ(trimmed(console_.row_text(3)),
            "AREAHOP drive:path\\FILECFG.PRO drive:\\path\\mapfile.ext");
  EXPECT_EQ(trimmed(console_.row_text(7)),
            "mapfile.ext is definiction file for remapping of directories.");
  EXPECT_EQ(trimmed(console_.row_text(14)), "      Enter      - change directory and exit");
  EXPECT_EQ(trimmed(console_.row_text(16)),
            "FreeWARE utility recommended by Varnik for ProBoard users.");
  // Written in the colours the screen had at start.
  EXPECT_EQ(console_.attr(1, 3), 0x07);
  // Twenty lines written from row 1, each with its line end, leave the cursor at the start of row
  // 21.
  EXPECT_EQ(console_.screen().cursor_row, 21);
}

TEST_F(AreahopRun, MissingConfigurationIsARuntimeErrorTwo) {
  ::testing::internal::CaptureStderr();
  // No key is queued: the configuration is opened before the chooser starts, so the run ends there
  // with DOS error 2, file not found.
  const int code = run({"MISSING.PRO"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 2);
  EXPECT_EQ(err.rfind("Runtime error 2 at ", 0), 0u) << err;
  EXPECT_NE(err.find("MISSING.PRO"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(cd_file_));
}

TEST_F(AreahopRun, EnterWritesTheHostDirectoryToTheHandOverFile) {
  console_.extended(kDown);
  console_.key(13);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run({"FILECFG.PRO"}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // the file alone gets it
  EXPECT_EQ(cd_file_contents(), drive_e_dir_ + "/files/util\n");
  struct stat st {};
  ASSERT_EQ(::stat(cd_file_.c_str(), &st), 0);
  // The umask can only take bits away: 022 leaves 0600, while 0277 would leave 0400.
  EXPECT_EQ(st.st_mode & 0777, 0600 & ~current_umask());  // a new one is private
  EXPECT_NE(console_.row_text(3).find(" Choose file area "), std::string::npos);
  // Enter drew the frame again without the list texts.
  EXPECT_EQ(console_.row_text(4).find("Games"), std::string::npos);
}

TEST_F(AreahopRun, MapFileAndComspecSeeTheRemappedDirectory) {
  // Both rules fit E:\FILES\UTIL, and the first one wins, giving D:\BBS\UTIL; the second would
  // give X:\FILES\UTIL. The lower-case rule matches because rules are upper-cased when read.
  dos::testing::write_file(dir_.path() + "/AREAS.MAP",
                           "; rules\r\ne:\\files=d:\\bbs\r\nE:\\=X:\\\r\n");
  ComspecRecorder recorder(dir_.path());
  console_.extended(kDown);
  console_.key(13);
  EXPECT_EQ(run({"FILECFG.PRO", "AREAS.MAP"}), 0);
  // Each pair of brackets is one argument as the interpreter received it, so the tail "/C CD
  // D:\BBS\UTIL" arrives as three.
  EXPECT_EQ(recorder.calls(),
            (std::vector<std::string>{"[/C][D:]", "[/C][CD\\]", "[/C][CD][D:\\BBS\\UTIL]"}));
  EXPECT_EQ(cd_file_contents(), drive_d_dir_ + "/bbs/util\n");
}

TEST_F(AreahopRun, EscChangesNothing) {
  // The file exists beforehand so that its contents can be read in both rounds; a run that wrote a
  // directory would leave it no longer empty.
  dos::testing::write_file(cd_file_, "");
  ComspecRecorder recorder(dir_.path());
  // One round with a hand-over file and one without. The cast gives both elements the type const
  // char*; a bare nullptr would leave the list without a common type.
  for (const char* cd_file : {cd_file_.c_str(), static_cast<const char*>(nullptr)}) {
    ScopedEnv cd_env("AREAHOP_CD_FILE", cd_file);
    console_.key(27);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run({"FILECFG.PRO"}), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(cd_file_contents(), "");
    EXPECT_TRUE(recorder.calls().empty());
  }
}

TEST_F(AreahopRun, WithoutAHandOverFileTheDirectoryGoesToStandardOutput) {
  ScopedEnv no_cd_file("AREAHOP_CD_FILE", nullptr);
  // The cursor starts on the first area, so Enter alone chooses Games.
  console_.key(13);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run({"FILECFG.PRO"}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), drive_e_dir_ + "/games\n");
  EXPECT_FALSE(std::filesystem::exists(cd_file_));
}

TEST_F(AreahopRun, InterpreterMessagesStayOutOfTheDirectoryOnStandardOutput) {
  ScopedEnv no_cd_file("AREAHOP_CD_FILE", nullptr);
  const std::string chatty = dir_.path() + "/chatty.sh";
  // The script answers on its standard output, which StdoutAside points at standard error while
  // the commands run. Without that, three messages would stand before the path.
  dos::testing::write_file(chatty, "#!/bin/sh\necho \"interpreter: $*\"\n");
  ::chmod(chatty.c_str(), 0755);
  ScopedEnv comspec("COMSPEC", chatty.c_str());
  console_.key(13);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"FILECFG.PRO"}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), drive_e_dir_ + "/games\n");
  // The messages still reach the user.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "interpreter: /C E:\ninterpreter: /C CD\\\ninterpreter: /C CD E:\\GAMES\n");
}

// resolve_directory fails with an invalid drive, so neither way of handing over gets a path. The
// exit code is still 0; only the empty result and the message tell the caller.
TEST_F(AreahopRun, AnUnreachableDirectoryIsNamedAndNotHandedOver) {
  for (const char* cd_file : {cd_file_.c_str(), static_cast<const char*>(nullptr)}) {
    ScopedEnv cd_env("AREAHOP_CD_FILE", cd_file);
    console_.extended(79);  // End: the unmapped area
    console_.key(13);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run({"FILECFG.PRO"}), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        "areahop: cannot change to \"Q:\\NOWHERE\": drive Q: is not mapped (DOS_DRIVE_Q is not "
        "set)\n");
    EXPECT_FALSE(std::filesystem::exists(cd_file_));
  }
}

TEST_F(AreahopRun, SpaceShowsTheDirectoryAsRead) {
  // The rule would turn the directory into D:\BBS\UTIL, so a detail line taken after remapping
  // would differ from the one expected.
  dos::testing::write_file(dir_.path() + "/AREAS.MAP", "E:\\FILES=D:\\BBS\r\n");
  console_.extended(kDown);
  console_.keys(" ");
  console_.key(27);
  EXPECT_EQ(run({"FILECFG.PRO", "AREAS.MAP"}), 0);
  // The directory is 13 characters long; blanks fill the rest of the 80 columns.
  EXPECT_EQ(console_.row_text(24), "E:\\FILES\\UTIL" + std::string(80 - 13, ' '));
  EXPECT_EQ(console_.attr(1, 24), 0x0f);
}

TEST_F(AreahopRun, NoAreasDrawNothingAndReadNoKey) {
  // The file holds one whole record, but its directory field is empty, so the record is left out
  // and the table stays empty.
  dos::testing::write_file(dir_.path() + "/EMPTY.PRO", testing::record_of("Nothing", ""));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"EMPTY.PRO"}), 0);  // a key read would throw KeysExhausted
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "areahop: no file area with a directory in EMPTY.PRO\n");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(trimmed(console_.row_text(row)), "") << row;
  EXPECT_FALSE(std::filesystem::exists(cd_file_));
}

TEST_F(AreahopRun, ALinkAtTheHandOverFileIsReplacedItsTargetNeverWritten) {
  const std::string victim = dir_.path() + "/victim";
  const std::string absent = dir_.path() + "/absent";
  const std::string victim_text = "another user's data\n";
  // The dangling link points to a name that does not exist: opening it for creation would make the
  // target, which the test rules out.
  enum class Planted { kSymlink, kDangling, kHardLink };
  for (const Planted kind : {Planted::kSymlink, Planted::kDangling, Planted::kHardLink}) {
    SCOPED_TRACE(static_cast<int>(kind));
    ::unlink(cd_file_.c_str());
    ::unlink(victim.c_str());
    if (kind != Planted::kDangling) dos::testing::write_file(victim, victim_text);
    if (kind == Planted::kHardLink) {
      ASSERT_EQ(::link(victim.c_str(), cd_file_.c_str()), 0);
    } else {
      const std::string& to = kind == Planted::kSymlink ? victim : absent;
      ASSERT_EQ(::symlink(to.c_str(), cd_file_.c_str()), 0);
    }
    console_.key(13);
    EXPECT_EQ(run({"FILECFG.PRO"}), 0);
    struct stat st {};
    // lstat looks at the name itself; stat would follow a symbolic link left there and report its
    // target as a regular file.
    ASSERT_EQ(::lstat(cd_file_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // A name still sharing the victim's inode would count 2.
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(cd_file_contents(), drive_e_dir_ + "/games\n");
    if (kind == Planted::kDangling) {
      EXPECT_FALSE(std::filesystem::exists(absent));
    } else {
      EXPECT_EQ(dos::testing::read_file(victim), victim_text);
    }
  }
}

TEST_F(AreahopRun, AReadOnlyHandOverFileIsRefusedForRootAndForAnOrdinaryUser) {
  dos::testing::write_file(cd_file_, "old\n");
  // Root can open a 0444 file for writing, so the refusal with code 5 cannot be left to the
  // system's open alone.
  ASSERT_EQ(::chmod(cd_file_.c_str(), 0444), 0);
  console_.key(13);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"FILECFG.PRO"}), 5);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Runtime error 5 at open " + cd_file_ + ".\n");
  EXPECT_EQ(cd_file_contents(), "old\n");

  // Another user, in a directory open to everyone: the file's own permission refuses.
  const std::string open_file = dir_.path() + "/open.out";
  dos::testing::write_file(open_file, "old\n");
  ASSERT_EQ(::chmod(open_file.c_str(), 0666), 0);
  // The new file is made beside the old name and renamed over it, so the other user needs write
  // permission on the directory, and search permission on drive_e to reach games.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(drive_e_dir_.c_str(), 0755), 0);
  // One Enter for each of the two runs inside the lambda.
  console_.key(13);
  console_.key(13);
  const int failed = dos::testing::as_ordinary_user([&] {
    // Each failed expectation has its own bit, so the returned number tells which run went wrong;
    // 3 means both.
    int bits = 0;
    if (run({"FILECFG.PRO"}) != 5) bits |= 1;
    ScopedEnv writable("AREAHOP_CD_FILE", open_file.c_str());
    if (run({"FILECFG.PRO"}) != 0) bits |= 2;
    return bits;
  });
  ASSERT_NE(failed, dos::testing::kNoOrdinaryUser);
  EXPECT_EQ(failed, 0) << "1: the read-only file was not refused; 2: the writable one was";
  EXPECT_EQ(cd_file_contents(), "old\n");
  EXPECT_EQ(dos::testing::read_file(open_file), drive_e_dir_ + "/games\n");
}

TEST_F(AreahopRun, ControlBytesOfTheConfigurationShowAsQuestionMarks) {
  // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
  // and the 3 and 1 would become part of it.
  dos::testing::write_file(dir_.path() + "/EVIL.PRO",
                           testing::config_of({{"Evil",
                                                "E:\\\x1b]0;OWNED\a\x1b[2J\x9b"
                                                "31m"}}));
  console_.key(13);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"EVIL.PRO"}), 0);
  // Four bytes are replaced: ESC, then BEL and ESC side by side, then 0x9b. The host path repeats
  // them, as the sentence is filtered as a whole.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "areahop: cannot change to \"E:\\?]0;OWNED??[2J?31m\": directory not found (" +
                drive_e_dir_ + "/?]0;OWNED??[2J?31m)\n");
  EXPECT_FALSE(std::filesystem::exists(cd_file_));
}

TEST_F(AreahopRun, DosHelpFormsShowTheHelpAndAfterTheEndOfOptionsNameTheConfiguration) {
  for (const char* form : {"-h", "-?", "/?", "/H"}) {
    // The help is written at the cursor, so without clearing, the next form's text would start
    // below the previous one and row 3 would prove nothing.
    dos::clear_screen();
    EXPECT_EQ(run({form}), 8) << form;
    EXPECT_EQ(trimmed(console_.row_text(3)),
              "AREAHOP drive:path\\FILECFG.PRO drive:\\path\\mapfile.ext")
        << form;
  }
  // After "--" the same text is the configuration's name: it is opened, not obeyed.
  dos::set_first_operand(1);
  ::testing::internal::CaptureStderr();
  const int code = run({"-h"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  // set_params in run() leaves this setting alone, so it has to be put back by hand or later tests
  // would inherit it.
  dos::set_first_operand(0);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(err.rfind("Runtime error 2 at open -h.", 0), 0u) << err;
  EXPECT_FALSE(std::filesystem::exists(cd_file_));
}

}  // namespace
}  // namespace areahop
