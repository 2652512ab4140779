#include "dos_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "dos_error.h"
#include "test_support.h"

namespace dos {
namespace {

// The path is split before the parts are cut, so a cut never moves characters from one part into
// the next.
TEST(SplitPathTest, PartsAndCuts) {
  // Three characters for the drive and root, 66 letters and the last backslash make 70. The cut to
  // 67 drops two letters and that backslash, yet the name after it is still "X".
  const std::string dir70 = "C:\\" + std::string(66, 'D') + "\\";  // 70 characters
  struct Case {
    std::string path, dir, name, ext;
  } cases[] = {
      {"C:\\MUSIC\\SONG.MOD", "C:\\MUSIC\\", "SONG", ".MOD"},
      {"SONG.MODX", "", "SONG", ".MOD"},  // a cut extension still ends the name
      {"A.B.MOD", "", "A", ".B.M"},       // the name ends at the first dot
      {"LONGFILENAME.TXT", "", "LONGFILE", ".TXT"},
      {"C:FILE", "C:", "FILE", ""},
      {"music/mods/space.debris.mod", "music/mods/", "space", ".deb"},
      {"D:\\A.B\\README", "D:\\A.B\\", "README", ""},
      {".profile", "", "", ".pro"},
      {"DIR\\", "DIR\\", "", ""},
      {"", "", "", ""},
      {dir70 + "X.Y", dir70.substr(0, 67), "X", ".Y"},
  };
  for (const Case& c : cases) {
    PathParts p = split_path(c.path);
    EXPECT_EQ(p.dir, c.dir) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.ext, c.ext) << c.path;
  }
  // The same split without cuts keeps all 70 characters and the long name and extension.
  PathParts whole = split_path_whole(dir70 + "LONGFILENAME.TEXT");
  EXPECT_EQ(whole.dir, dir70);
  EXPECT_EQ(whole.name, "LONGFILENAME");
  EXPECT_EQ(whole.ext, ".TEXT");
}

// Gives each test two mapped drives, E: on bbs and F: on other, and one letter, Q:, that is sure
// to be unmapped.
class DrivePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_drive_state();
    change_dir_error();
    ::mkdir("bbs", 0777);
    ::mkdir("bbs/Files", 0777);
    ::mkdir("bbs/Files/util", 0777);
    testing::write_file("bbs/Files/util/FILES.BBS", "x");
    ::mkdir("other", 0777);
    // drive_root takes the slash off the end of this value, so "E:\FILES" does not get a double
    // slash.
    setenv("DOS_DRIVE_E", (dir_.path() + "/bbs/").c_str(), 1);
    setenv("DOS_DRIVE_F", (dir_.path() + "/other").c_str(), 1);
    unsetenv("DOS_DRIVE_Q");
  }
  void TearDown() override {
    unsetenv("DOS_DRIVE_E");
    unsetenv("DOS_DRIVE_F");
    reset_drive_state();
  }
  std::string in(const std::string& rel) const { return dir_.path() + "/" + rel; }
  testing::ScopedTempDir dir_;
};

// Paths with a drive become absolute, the others keep their form. In "E:\FILES\NEW\NEW.TXT" the
// first part is found as Files; NEW is not found, so the lookup stops and the rest is copied as
// spelt.
TEST_F(DrivePathTest, Translation) {
  struct Case {
    std::string dos, host;
  } cases[] = {
      {"E:\\FILES\\UTIL\\files.bbs", in("bbs/Files/util/FILES.BBS")},
      {"e:\\files\\util\\", in("bbs/Files/util/")},
      {"E:\\", in("bbs/")},
      {"E:\\FILES\\NEW\\NEW.TXT", in("bbs/Files/NEW/NEW.TXT")},     // missing parts as spelt
      {"bbs\\FILES\\Util\\Files.Bbs", "bbs/Files/util/FILES.BBS"},  // relative stays relative
      {"./BBS/files", "./bbs/Files"},
      {in("BBS/FILES"), in("bbs/Files")},
      {"", ""},
  };
  for (const Case& c : cases) {
    HostPath h = to_host_path(c.dos);
    EXPECT_EQ(h.error, 0) << c.dos;
    EXPECT_EQ(h.path, c.host) << c.dos;
  }
  // The path alone does not show the failure, since an empty DOS path also gives an empty result
  // but with error 0.
  HostPath unmapped = to_host_path("Q:\\FILES");
  EXPECT_EQ(unmapped.error, kInvalidDrive);
  EXPECT_EQ(unmapped.path, "");
}

// The two names must be two separate files, so this needs a file system that tells case apart.
TEST_F(DrivePathTest, ExactSpellingWinsOverAnotherCase) {
  testing::write_file("bbs/files.bbs", "lower");
  testing::write_file("bbs/FILES.BBS", "upper");
  EXPECT_EQ(to_host_path("E:\\files.bbs").path, in("bbs/files.bbs"));
  EXPECT_EQ(to_host_path("E:\\FILES.BBS").path, in("bbs/FILES.BBS"));
  EXPECT_EQ(to_host_path("E:\\Files.bbs").path, in("bbs/FILES.BBS"));  // first in byte order
}

TEST_F(DrivePathTest, AnExactNameIsTakenWithoutReadingItsDirectory) {
  // util may be searched but not read by an ordinary user. A part that exists as spelt
  // is reached without util's list, so the parts behind it are still matched; only
  // another spelling, which needs that list, is not found and stays as spelt.
  ::mkdir("bbs/Files/util/Sub", 0755);
  testing::write_file("bbs/Files/util/Sub/FILE.TXT", "x");
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod("bbs/Files/util", 0311), 0);
  const std::string util = in("bbs/Files/util/");
  struct Case {
    std::string dos, host;
  } cases[] = {
      {"E:\\Files\\util\\Sub\\file.txt", util + "Sub/FILE.TXT"},
      {"E:\\FILES\\UTIL\\Sub\\File.Txt", util + "Sub/FILE.TXT"},
      {"E:\\Files\\util\\Sub\\FILE.TXT", util + "Sub/FILE.TXT"},
      {"E:\\Files\\util\\SUB\\file.txt", util + "SUB/file.txt"},  // needs util's list
      {"E:\\Files\\util\\NEW.DIZ", util + "NEW.DIZ"},
  };
  const int failed = testing::as_ordinary_user([&] {
    int bits = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      if (to_host_path(cases[i].dos).path != cases[i].host) bits |= 1 << i;
    }
    return bits;
  });
  ASSERT_EQ(::chmod("bbs/Files/util", 0755), 0);
  ASSERT_NE(failed, testing::kNoOrdinaryUser);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(failed & (1 << i), 0) << cases[i].dos;
  }
}

TEST_F(DrivePathTest, DriveRelativePathsUseThatDrivesDirectory) {
  EXPECT_EQ(to_host_path("E:files").path, in("bbs/Files"));  // root before any change
  ASSERT_EQ(change_dir("E:\\FILES"), 0);
  EXPECT_EQ(current_host_dir(), in("bbs/Files"));
  EXPECT_EQ(to_host_path("E:UTIL\\FILES.BBS").path, in("bbs/Files/util/FILES.BBS"));
  ASSERT_EQ(change_dir("F:"), 0);
  EXPECT_EQ(current_host_dir(), in("other"));
  EXPECT_EQ(to_host_path("E:UTIL").path, in("bbs/Files/util"));  // E: remembers FILES
  ASSERT_EQ(change_dir("e:"), 0);
  EXPECT_EQ(current_host_dir(), in("bbs/Files"));
  ASSERT_EQ(change_dir("util"), 0);  // no drive: the current drive's directory changes
  EXPECT_EQ(current_host_dir(), in("bbs/Files/util"));
  ASSERT_EQ(change_dir("F:\\"), 0);
  ASSERT_EQ(change_dir("E:"), 0);
  EXPECT_EQ(current_host_dir(), in("bbs/Files/util"));
}

// "1:" is no drive, as only letters are, so it is looked up as a directory name and gives 3
// instead of 15. A path that ends at a file gives 3 as well.
TEST_F(DrivePathTest, ChangeDirErrors) {
  struct Case {
    std::string path;
    int error;
    std::string cwd_after;  // relative to the test directory
  } cases[] = {
      {"Q:", kInvalidDrive, ""},
      {"Q:\\FILES", kInvalidDrive, ""},
      {"1:", kPathNotFound, ""},
      {"E:\\NOWHERE", kPathNotFound, "/bbs"},  // the drive is selected all the same
      {"NOWHERE", kPathNotFound, ""},
      {"", kPathNotFound, ""},
      {"bbs/Files/util/FILES.BBS", kPathNotFound, ""},
  };
  for (const Case& c : cases) {
    // Resetting clears the selected drive and the kept error but does not move the process. The
    // chdir is needed because "E:\NOWHERE" leaves it in bbs, where the later relative rows would
    // mean other places.
    reset_drive_state();
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    EXPECT_EQ(change_dir(c.path), c.error) << c.path;
    EXPECT_EQ(current_host_dir(), dir_.path() + c.cwd_after) << c.path;
    // The first read returns the error and clears it, so the second must give 0.
    EXPECT_EQ(change_dir_error(), c.error) << c.path;
    EXPECT_EQ(change_dir_error(), 0) << c.path;
  }
}

TEST_F(DrivePathTest, ChangeDirErrorIsStickyUntilRead) {
  // Two changes, one test: the failed drive selection is not lost by the good change.
  EXPECT_EQ(change_dir("Q:"), kInvalidDrive);
  // The returned value is the kept error, not the outcome of this call, so only the working
  // directory shows that the change succeeded.
  EXPECT_EQ(change_dir("E:\\FILES"), kInvalidDrive);
  EXPECT_EQ(current_host_dir(), in("bbs/Files"));   // the second change was made
  EXPECT_EQ(change_dir("NOWHERE"), kInvalidDrive);  // the first error stays
  EXPECT_EQ(change_dir_error(), kInvalidDrive);
  // Once the error has been read, the result again tells about the call itself.
  EXPECT_EQ(change_dir("UTIL"), 0);
  EXPECT_EQ(change_dir_error(), 0);
}

TEST(RelativeDriveTest, ARelativeDriveRootStaysWhereTheProgramStarted) {
  // The drive state starts here, as a program's does where it is started; the drive's
  // root is taken from there and must not move with the changes of directory that follow.
  reset_drive_state();
  // Taken before the temporary directory becomes the working directory, so it equals the start
  // directory held in the drive state.
  const std::filesystem::path start = std::filesystem::current_path();
  testing::ScopedTempDir dir;
  ::mkdir("bbs", 0777);
  ::mkdir("bbs/FILES", 0777);
  ::mkdir("bbs/FILES/UTIL", 0777);
  // From /work to /tmp/t this gives "../tmp/t/bbs". drive_root joins it to the start directory as
  // "/work/../tmp/t/bbs", and realpath shortens that to "/tmp/t/bbs".
  const std::string root = std::filesystem::relative(dir.path() + "/bbs", start).string();
  // An absolute root would skip the join with the start directory, and the test would prove
  // nothing.
  ASSERT_NE(root[0], '/');
  setenv("DOS_DRIVE_R", root.c_str(), 1);
  EXPECT_EQ(to_host_path("R:\\FILES").path, dir.path() + "/bbs/FILES");
  EXPECT_EQ(change_dir("R:"), 0);
  EXPECT_EQ(current_host_dir(), dir.path() + "/bbs");
  EXPECT_EQ(change_dir("R:\\FILES\\UTIL"), 0);
  EXPECT_EQ(current_host_dir(), dir.path() + "/bbs/FILES/UTIL");
  // The same question as before the two changes must get the same answer, although the process is
  // now two levels further down.
  EXPECT_EQ(to_host_path("R:\\FILES").path, dir.path() + "/bbs/FILES");
  unsetenv("DOS_DRIVE_R");
  reset_drive_state();
}

// Only the parent decides: a bare name has "." as its parent, and a parent that exists but is a
// file counts as a missing directory.
TEST_F(DrivePathTest, NotFoundCodeTellsAMissingDirectory) {
  EXPECT_EQ(not_found_code("bbs/NOFILE"), kFileNotFound);
  EXPECT_EQ(not_found_code("NOFILE"), kFileNotFound);
  EXPECT_EQ(not_found_code("nodir/NOFILE"), kPathNotFound);
  EXPECT_EQ(not_found_code("bbs/Files/util/FILES.BBS/X"), kPathNotFound);
}

}  // namespace
}  // namespace dos
