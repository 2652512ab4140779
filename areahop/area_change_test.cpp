/*
 * Follows an area's directory from its configured DOS text to a host directory. The command tests
 * compare the tails that area_commands builds, then the calls that change_to_area makes through a
 * recording COMSPEC. The ResolveDirectory tests translate paths in a temporary tree that
 * DOS_DRIVE_E points to, and reset the drive state before and after each test.
 */
#include "area_change.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "areahop_test_support.h"
#include "dos_path.h"
#include "headless_console.h"
#include "test_support.h"

namespace areahop {
namespace {

using testing::ComspecRecorder;
using testing::ScopedEnv;

TEST(AreaCommands, TakesTheFirstCharacterAsTheDrive) {
  struct Case {
    std::string d, drive, directory;
  };
  // The first character is used unchecked: "\FILES" selects the drive "\:", and the one-letter "x"
  // serves both as the drive and as the whole directory.
  const std::vector<Case> cases = {
      {"E:\\FILES\\UTIL", "/C E:", "/C CD E:\\FILES\\UTIL"},
      {"\\FILES", "/C \\:", "/C CD \\FILES"},
      {"x", "/C x:", "/C CD x"},
  };
  for (const auto& c : cases) {
    const AreaCommands commands = area_commands(c.d);
    EXPECT_EQ(commands.select_drive, c.drive);
    EXPECT_EQ(commands.to_root, "/C CD\\");
    EXPECT_EQ(commands.to_directory, c.directory);
  }
}

class ChangeToArea : public ::testing::Test {
 protected:
  dos::testing::ScopedTempDir dir_;
  // Counts suspends, which RunsNothingWithoutComspec reads as a sign that no command was started.
  dos::HeadlessConsole console_;
};

TEST_F(ChangeToArea, RunsTheThreeCommandsThroughComspec) {
  struct Case {
    std::string directory;
    MapTable map;
    std::string expected_d;
    std::vector<std::string> calls;
  };
  // Each call is listed with one pair of brackets per argument, split at blanks. In the second
  // case the rule replaces the 8 characters "E:\FILES" and keeps "\UTIL", so the drive selected is
  // the D: of the remapped directory, not the E: of the configuration.
  const std::vector<Case> cases = {
      {"E:\\FILES\\UTIL",
       {},
       "E:\\FILES\\UTIL",
       {"[/C][E:]", "[/C][CD\\]", "[/C][CD][E:\\FILES\\UTIL]"}},
      {"E:\\FILES\\UTIL",
       {{"E:\\FILES", "D:\\BBS"}},
       "D:\\BBS\\UTIL",
       {"[/C][D:]", "[/C][CD\\]", "[/C][CD][D:\\BBS\\UTIL]"}},
      {"\\FILES", {}, "\\FILES", {"[/C][\\:]", "[/C][CD\\]", "[/C][CD][\\FILES]"}},
      // A rule may make the directory longer than 80 characters: it is used whole.
      {"C:\\" + std::string(77, 'L'),
       {{"C:\\", "C:\\DEEPER\\"}},
       "C:\\DEEPER\\" + std::string(77, 'L'),
       {"[/C][C:]", "[/C][CD\\]", "[/C][CD][C:\\DEEPER\\" + std::string(77, 'L') + "]"}},
      // Shell text in a directory reaches the interpreter as plain arguments.
      {"C:\\$(touch PWNED);x",
       {},
       "C:\\$(touch PWNED);x",
       {"[/C][C:]", "[/C][CD\\]", "[/C][CD][C:\\$(touch][PWNED);x]"}},
  };
  for (const auto& c : cases) {
    ComspecRecorder recorder(dir_.path());
    // Area 2 is element 1 of the table. An index off by one would take C:\FIRST or run past the
    // end.
    const AreaTable areas = {{"First", "C:\\FIRST"}, {"Chosen", c.directory}};
    EXPECT_EQ(change_to_area(areas, c.map, 2), c.expected_d);
    EXPECT_EQ(recorder.calls(), c.calls) << c.directory;
  }
  // A shell would run the touch in the current directory, which is the temporary one, so the file
  // would turn up here.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/PWNED"));
}

TEST_F(ChangeToArea, RunsNothingWithoutComspec) {
  // The null entry leaves COMSPEC unset. It needs the cast because a braced list in a range-for
  // must deduce one element type, and a bare nullptr has a type of its own.
  for (const char* comspec : {static_cast<const char*>(nullptr), "", "  "}) {
    ScopedEnv no_comspec("COMSPEC", comspec);
    // Were the directory handed to /bin/sh, this would create the file.
    const AreaTable areas = {{"Trap", "x;touch PWNED"}};
    // The directory comes back although nothing ran: the result does not tell whether the commands
    // were run.
    EXPECT_EQ(change_to_area(areas, {}, 1), "x;touch PWNED");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/PWNED"));
    EXPECT_EQ(console_.backend().suspends, 0);
  }
}

TEST_F(ChangeToArea, AnEmptyRemappedDirectoryRunsNothing) {
  ComspecRecorder recorder(dir_.path());
  const AreaTable areas = {{"Gone", "D:\\OLD"}};
  // The rule matches all 6 characters and puts nothing in their place, so change_to_area returns
  // before any tail is built. Otherwise "/C CD\" would still run.
  EXPECT_EQ(change_to_area(areas, {{"D:\\OLD", ""}}, 1), "");
  EXPECT_TRUE(recorder.calls().empty());
}

class ResolveDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    // The members are constructed before SetUp runs, so DOS_DRIVE_E is already set and DOS_DRIVE_Q
    // already unset at this reset.
    dos::reset_drive_state();
    std::filesystem::create_directories(dir_.path() + "/drive_e/files/util");
    std::filesystem::create_directories(dir_.path() + "/sub dir");
    dos::testing::write_file(dir_.path() + "/drive_e/plain.txt", "x");
  }
  void TearDown() override { dos::reset_drive_state(); }
  dos::testing::ScopedTempDir dir_;
  // The value is built from dir_.path(), so dir_ must stay declared above this member.
  ScopedEnv drive_e_{"DOS_DRIVE_E", (dir_.path() + "/drive_e").c_str()};
  ScopedEnv drive_q_{"DOS_DRIVE_Q", nullptr};
};

TEST_F(ResolveDirectory, TranslatesToAnAbsoluteHostDirectory) {
  const std::string e = dir_.path() + "/drive_e";
  struct Case {
    std::string dos_dir, host;
  };
  // Names match the disk whatever their case, and the result has the spelling found there. A
  // trailing backslash stays as one slash, while doubled ones are collapsed.
  const std::vector<Case> cases = {
      {"E:\\FILES\\UTIL", e + "/files/util"},
      {"e:\\Files\\Util\\", e + "/files/util/"},
      {"E:\\\\FILES", e + "/files"},  // two backslashes from a rule like D:\BBS=E:\ .
      {"E:\\", e + "/"},
      {"sub dir", dir_.path() + "/sub dir"},  // no drive: relative to here, made absolute
      {dir_.path() + "/drive_e/FILES", e + "/files"},
  };
  for (const auto& c : cases) {
    const Destination d = resolve_directory(c.dos_dir);
    EXPECT_TRUE(d.reachable) << c.dos_dir << ": " << d.problem;
    EXPECT_EQ(d.host_dir, c.host) << c.dos_dir;
  }
}

TEST_F(ResolveDirectory, NamesADirectoryThatCannotBeReached) {
  struct Case {
    std::string dos_dir, problem;
  };
  // The quoted directory keeps the case it was given; just the drive letter after it is
  // upper-cased. MISSING stays in capitals because nothing on disk matches it, whereas PLAIN.TXT
  // is found as plain.txt and fails as a non-directory.
  const std::vector<Case> cases = {
      {"Q:\\FILES",
       "cannot change to \"Q:\\FILES\": drive Q: is not mapped (DOS_DRIVE_Q is not set)"},
      {"q:\\FILES",
       "cannot change to \"q:\\FILES\": drive Q: is not mapped (DOS_DRIVE_Q is not set)"},
      {"E:\\MISSING", "cannot change to \"E:\\MISSING\": directory not found (" + dir_.path() +
                          "/drive_e/MISSING)"},
      {"E:\\PLAIN.TXT", "cannot change to \"E:\\PLAIN.TXT\": not a directory (" + dir_.path() +
                            "/drive_e/plain.txt)"},
      {"", "cannot change directory: the area's directory is empty after remapping"},
      // Control bytes of the configuration reach no terminal, in the directory as read
      // nor in the host path made of it.
      {"E:\\\x1b]0;OWNED\a\x1b[31mRED",
       "cannot change to \"E:\\?]0;OWNED??[31mRED\": "
       "directory not found (" +
           dir_.path() + "/drive_e/?]0;OWNED??[31mRED)"},
      {"\x1b:\\X", "cannot change to \"?:\\X\": directory not found (" + dir_.path() + "/?:/X)"},
  };
  for (const auto& c : cases) {
    const Destination d = resolve_directory(c.dos_dir);
    EXPECT_FALSE(d.reachable) << c.dos_dir;
    EXPECT_EQ(d.host_dir, "");
    EXPECT_EQ(d.problem, c.problem);
  }
}

}  // namespace
}  // namespace areahop
