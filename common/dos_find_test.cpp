/*
 * Checks the directory search and the file probe against a small tree of files, directories and
 * links in a temporary directory. The fixture builds the tree afresh for each test and maps drive
 * E: to it, so an entry can be reached both by a relative path and through a drive. The names mix
 * upper and lower case, which shows both the matching and the spelling that is handed back.
 */
#include "dos_find.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_path.h"
#include "test_support.h"

namespace dos {
namespace {

class FindTest : public ::testing::Test {
 protected:
  // The member dir_ is constructed before this runs, so the drive state starts in the temporary
  // directory, where the relative names below are created.
  void SetUp() override {
    reset_drive_state();
    testing::write_file("SONG.MOD", "m");
    testing::write_file("readme", "r");
    testing::write_file("notes.txt", "n");
    ::mkdir("Sub", 0777);
    testing::write_file("Sub/inner.bbs", "i");
    ::mkdir("Only.Dirs", 0777);
    ::mkdir("Only.Dirs/Deeper", 0777);
    ASSERT_EQ(::symlink("notes.txt", "LINK.TXT"), 0);
    ASSERT_EQ(::symlink("nothing-here", "dangling.lnk"), 0);
    ASSERT_EQ(::symlink("Sub", "dirlink"), 0);
    setenv("DOS_DRIVE_E", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a mapping left here would reach later
    // tests.
    unsetenv("DOS_DRIVE_E");
    reset_drive_state();
  }
  testing::ScopedTempDir dir_;
};

// Running "s*" with 32 and with 16 shows that the directory bit adds directories without leaving
// files out: "SONG.MOD" sorts before "Sub" and wins both times.
TEST_F(FindTest, PatternsAndAttributes) {
  struct Case {
    std::string pattern;
    int attributes;
    int error;
    std::string name;  // the first match in byte order
  } cases[] = {
      {"*.mod", 32, 0, "SONG.MOD"},
      {"song.???", 32, 0, "SONG.MOD"},
      {"SONG.MO", 32, 2, ""},
      {"s*", 32, 0, "SONG.MOD"},  // "Sub" is a directory
      {"s*", 16, 0, "SONG.MOD"},
      {"su*", 32, 2, ""},
      {"su*", 16, 0, "Sub"},
      {"SUB", 32, 2, ""},  // directories never count for the probe
      {"SUB", 16, 0, "Sub"},
      {"README.*", 32, 0, "readme"},  // ".*" also takes a name without extension
      {"*.", 32, 0, "readme"},        // only names without extension
      {"*.*", 32, 0, "LINK.TXT"},
      {"link.txt", 32, 0, "LINK.TXT"},  // a link to a file is a file
      {"DANGLING.LNK", 32, 2, ""},
      {"dang*", 32, 2, ""},
      {"DIRLINK", 32, 2, ""},
      {"SUB\\*.BBS", 32, 0, "inner.bbs"},
      {"sub/INNER.BBS", 32, 0, "inner.bbs"},
      {"Only.Dirs\\*.*", 32, 2, ""},
      {"NODIR\\*.*", 32, 3, ""},
      {"NODIR\\X.TXT", 32, 3, ""},
      {"NOFILE.TXT", 32, 2, ""},
      {"E:\\sub\\*.bbs", 32, 0, "inner.bbs"},
      {"Q:\\*.*", 32, 3, ""},
      {"", 32, 2, ""},
  };
  for (const Case& c : cases) {
    FoundEntry found;
    EXPECT_EQ(find_first(c.pattern, c.attributes, &found), c.error) << c.pattern;
    // A failed search leaves the entry unfilled, so the name is compared only after a success.
    if (c.error == 0) {
      EXPECT_EQ(found.name, c.name) << c.pattern;
    }
  }
}

// The first search goes through the directory listing and the second through the direct lookup.
// Both must give an absolute path in the spelling on the disk, whatever the case of the pattern.
TEST_F(FindTest, FoundEntryHasTheFullHostPath) {
  FoundEntry found;
  ASSERT_EQ(find_first("sub\\I*", 32, &found), 0);
  EXPECT_EQ(found.host_path, dir_.path() + "/Sub/inner.bbs");
  ASSERT_EQ(find_first("song.mod", 32, &found), 0);
  EXPECT_EQ(found.host_path, dir_.path() + "/SONG.MOD");
}

// The probe takes wildcards too. "ONLY.DIRS\*" does match Deeper, but that is a directory and does
// not count.
TEST_F(FindTest, FileProbe) {
  EXPECT_TRUE(file_exists("song.mod"));
  EXPECT_TRUE(file_exists("*.TXT"));
  EXPECT_FALSE(file_exists("Sub"));
  EXPECT_FALSE(file_exists("ONLY.DIRS\\*"));
  EXPECT_FALSE(file_exists("missing.mnu"));
}

}  // namespace
}  // namespace dos
