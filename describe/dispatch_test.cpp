/*
 * Checks the choice of reader at two levels: first the pure functions that classify a first
 * parameter and look up an extension, then whole runs of describe_main in a scratch directory.
 * Each run sets the process-wide parameters, turns a fatal stop into an exit code and is judged by
 * that code and by the files it leaves. The codes that recur are 0 for a normal end, 2 for a
 * missing file, 3 for a missing directory, 5 for a description that is the input and 8 for the
 * usage screen. Relative names resolve against the current directory, so a test that changes it
 * must change it back.
 */
#include "dispatch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cdr_reader.h"
#include "describe_test_support.h"
#include "description_file.h"
#include "dos_env.h"
#include "dos_path.h"
#include "headless_console.h"
#include "module_readers.h"
#include "test_support.h"

namespace describe {
namespace {

using dos::testing::read_file;
using dos::testing::ScopedTempDir;
using dos::testing::write_file;
using testing::exit_code_of;

using namespace std::string_literals;

// The test looks at the first character alone, so "a?" and " /x" are no requests. "/x" is one here
// even though describe_main still lets it through when such a file exists.
TEST(Dispatch, UsageCharactersOnlyAtTheStart) {
  for (const char* p : {"", "/?", "-h", "?", "/x", "-", "/", "?song.mod"}) {
    EXPECT_TRUE(is_usage_request(p)) << p;
  }
  for (const char* p : {"song.mod", "a-b.mod", "a/b.mod", "a?", " /x"}) {
    EXPECT_FALSE(is_usage_request(p)) << p;
  }
}

// The lookup neither upper-cases nor cuts: ".mod" and ".MODX" find nothing, so the caller has to
// do both first.
TEST(Dispatch, TableMatchesExactlyOnTheCutExtension) {
  EXPECT_EQ(reader_for_extension(".CDR"), &describe_cdr);
  EXPECT_EQ(reader_for_extension(".MOD"), &describe_mod);
  EXPECT_EQ(reader_for_extension(".XM"), &describe_xm);
  EXPECT_EQ(reader_for_extension(".S3M"), &describe_s3m);
  for (const char* ext : {"", ".", ".mod", ".MO", ".MODX", ".XMZ", ".S3", ".B.M", "MOD"}) {
    EXPECT_EQ(reader_for_extension(ext), nullptr) << ext;
  }
}

// A run of the whole program in a scratch directory holding the four sample modules.
class DescribeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Titles are padded with NULs because a reader stops with 100 when its field is incomplete;
    // the NULs are left out of the description. Here 10 letters and 10 NULs make 20 bytes.
    write_file("SONG.MOD", "Funky Beat" + std::string(10, '\0'));
    write_file("SONG.XM", "Extended Module: " + "Xm tune"s + std::string(13, '\0'));
    write_file("SONG.S3M", "S3m song" + std::string(20, '\0'));
    std::string cdr = "RIFF";
    cdr.resize(42, 'r');
    // The two strings start at offset 42, after the filler. The s suffix keeps the embedded NULs;
    // a plain literal would end after "one".
    write_file("SONG.CDR", cdr + "one\0two\0"s);
    // An executable with a tiny help block, for the runs that show the usage screen.
    write_file("PROG.EXE", testing::mz_header(16, 1, 16) + "HELP\r\n");
  }

  int run(const std::vector<std::string>& params) {
    // The second argument is the executable whose appended help the usage screen shows. Its header
    // gives one page with 16 bytes used, so the help starts at offset 16.
    dos::set_params(params, dir_.path() + "/PROG.EXE");
    // A fatal stop arrives as a ProgramExit exception, so the fixture outlives it and can run
    // again. The return value of describe_main is dropped: 0 means that it returned.
    return exit_code_of([] { describe_main(); });
  }

  bool exists(const std::string& name) { return std::filesystem::exists(name); }

  ScopedTempDir dir_;
  dos::HeadlessConsole console_;
};

TEST_F(DescribeRun, UsageScreenForMissingOrOptionLikeFirstParameter) {
  for (const std::vector<std::string>& params :
       std::vector<std::vector<std::string>>{{}, {""}, {"/?"}, {"-h"}, {"?"}, {"/x"}}) {
    EXPECT_EQ(run(params), 8);
    EXPECT_FALSE(exists("FILE_ID.DIZ"));
  }
  EXPECT_EQ(console_.row_text(2).substr(0, 5), "HELP ");
}

TEST_F(DescribeRun, EachExtensionReachesItsReader) {
  struct Case {
    std::vector<std::string> params;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {{"SONG.MOD"}, "[00] MOD: Funky Beat"},
           {{"song.mod"}, "[00] MOD: Funky Beat"},
           {{"Song.Xm"}, "[00] XM: Xm tune"},
           {{"song.s3m"}, "[00] S3M: S3m song"},
           {{"song.cdr"}, "[00] CDR: one\r\ntwo"},
       }) {
    EXPECT_EQ(run(c.params), 0) << c.params[0];
    EXPECT_EQ(read_file("FILE_ID.DIZ"), c.expected) << c.params[0];
  }
  // Nothing was shown on the screen on the way.
  EXPECT_EQ(console_.row_text(1), std::string(80, ' '));
}

// The reader is handed "TUNE.MOD", so only a case-insensitive search of the directory can reach
// this file.
TEST_F(DescribeRun, LowerCaseNameOnDiskIsFoundThroughTheUpperCasedName) {
  write_file("tune.mod", "lower on disk" + std::string(7, '\0'));
  EXPECT_EQ(run({"tune.mod"}), 0);
  EXPECT_EQ(read_file("FILE_ID.DIZ"), "[00] MOD: lower on disk");
}

TEST_F(DescribeRun, OnlyAsciiLettersOfTheNameAreUpperCased) {
  // The reader opens the upper-cased name: bytes outside a-z must reach the file as
  // they were typed, or it is not found.
  write_file("\xe1\xa4{}`~_09.MOD", "Odd bytes" + std::string(11, '\0'));
  // "`" and "{" are the neighbours of a and z in ASCII: a range one too wide would turn them into
  // "@" and "[" and the file would be missed.
  EXPECT_EQ(run({"\xe1\xa4{}`~_09.mod"}), 0);
  EXPECT_EQ(read_file("FILE_ID.DIZ"), "[00] MOD: Odd bytes");
}

TEST_F(DescribeRun, ExtensionIsCutToFourCharacters) {
  write_file("SONG.MODX", "Cut extension" + std::string(7, '\0'));
  // Only the extension used for the choice is cut, to ".MOD"; the reader still opens the full name
  // SONG.MODX.
  EXPECT_EQ(run({"song.modx"}), 0);
  EXPECT_EQ(read_file("FILE_ID.DIZ"), "[00] MOD: Cut extension");
}

TEST_F(DescribeRun, UnknownExtensionsDoNothing) {
  for (const char* name : {"SONG.XMZ", "SONG.S3", "A.B.MOD", "SONG", "README.TXT"}) {
    write_file(name, std::string(64, 'a'));
  }
  write_file("FILE_ID.DIZ", "untouched");
  // "A.B.MOD" has no reader because its extension counts from the first dot and is cut to ".B.M".
  // NONE.XYZ does not exist and still gives 0, since without a reader nothing is opened.
  for (const char* name : {"SONG.XMZ", "SONG.S3", "A.B.MOD", "SONG", "README.TXT", "NONE.XYZ"}) {
    EXPECT_EQ(run({name}), 0) << name;
  }
  EXPECT_EQ(read_file("FILE_ID.DIZ"), "untouched");
}

TEST_F(DescribeRun, InputInAnotherDirectoryWritesToTheCurrentOne) {
  ::mkdir("MUSIC", 0755);
  write_file("MUSIC/DEEP.MOD", "Deep" + std::string(16, '\0'));
  EXPECT_EQ(run({"music\\deep.mod"}), 0);
  EXPECT_EQ(read_file("FILE_ID.DIZ"), "[00] MOD: Deep");
  EXPECT_FALSE(exists("MUSIC/FILE_ID.DIZ"));
  // Removed so that the last check of this test can tell that the drive path run wrote to HERE and
  // not here.
  std::filesystem::remove("FILE_ID.DIZ");

  // A drive path, as on DOS: C:\MUSIC\DEEP.MOD alone describes into the current directory.
  ::mkdir("HERE", 0755);
  ::setenv("DOS_DRIVE_C", dir_.path().c_str(), 1);
  ASSERT_EQ(::chdir("HERE"), 0);
  // The code is kept and checked later, once the directory and the drive setting, both
  // process-wide, are back as they were.
  const int code = run({"c:\\music\\deep.mod"});
  ASSERT_EQ(::chdir(".."), 0);
  ::unsetenv("DOS_DRIVE_C");
  dos::reset_drive_state();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(read_file("HERE/FILE_ID.DIZ"), "[00] MOD: Deep");
  EXPECT_FALSE(exists("FILE_ID.DIZ"));
}

TEST_F(DescribeRun, HostPathsAreFilesNeverOptions) {
  // A first parameter with a second "/" is a path: a missing one is the open's error,
  // never the usage screen, whatever its extension.
  EXPECT_EQ(run({dir_.path() + "/NOSUCH.MOD"}), 2);
  // No reader takes .txt, yet the result is 2: a host path is probed before the extension is
  // looked at.
  EXPECT_EQ(run({dir_.path() + "/notes.txt"}), 2);
  EXPECT_EQ(run({dir_.path() + "/nodir/song.mod"}), 3);
  EXPECT_FALSE(exists("FILE_ID.DIZ"));
  EXPECT_EQ(run({dir_.path() + "/song.mod"}), 0);  // found as SONG.MOD, whatever its case
  EXPECT_EQ(read_file("FILE_ID.DIZ"), "[00] MOD: Funky Beat");
  // Wildcards name no file: "dir/?" is not the one-letter file "A".
  write_file("A", "one letter");
  std::filesystem::remove("FILE_ID.DIZ");
  EXPECT_EQ(run({dir_.path() + "/?"}), 2);
  EXPECT_EQ(run({dir_.path() + "/*.MOD"}), 2);
  EXPECT_FALSE(exists("FILE_ID.DIZ"));
}

TEST_F(DescribeRun, SinglePartSlashIsAnOptionUnlessItNamesAFile) {
  // "/?" is ruled out by its wildcard before any probe; "/H" and "/x" count as options only while
  // the root directory holds no such files.
  for (const char* p : {"/?", "/H", "/x", "/"}) EXPECT_EQ(run({p}), 8) << p;
  EXPECT_FALSE(exists("FILE_ID.DIZ"));
}

TEST_F(DescribeRun, SecondParameterNamesTheDescriptionFileAsTyped) {
  // Unlike the input name, the description name is not upper-cased, hence the check that DESC.TXT
  // is absent.
  EXPECT_EQ(run({"SONG.MOD", "desc.txt"}), 0);
  EXPECT_EQ(read_file("desc.txt"), "[00] MOD: Funky Beat");
  EXPECT_FALSE(exists("DESC.TXT"));
  EXPECT_FALSE(exists("FILE_ID.DIZ"));

  // A leading "/" or "-" is an ordinary name here, and a third parameter changes nothing.
  const std::string absolute = dir_.path() + "/abs.diz";
  EXPECT_EQ(run({"SONG.XM", absolute, "EXTRA"}), 0);
  EXPECT_EQ(read_file(absolute), "[00] XM: Xm tune");
  EXPECT_EQ(run({"SONG.S3M", "-d.diz"}), 0);
  EXPECT_EQ(read_file("-d.diz"), "[00] S3M: S3m song");
  EXPECT_FALSE(exists("FILE_ID.DIZ"));
}

// Readers open the input before they create the description, so a failed open leaves the old text.
// An input that opens but ends early can already have replaced it.
TEST_F(DescribeRun, MissingInputLeavesTheDescriptionFileUntouched) {
  write_file("FILE_ID.DIZ", "untouched");
  EXPECT_EQ(run({"GONE.MOD"}), 2);
  EXPECT_EQ(run({"NODIR\\GONE.CDR"}), 3);
  EXPECT_EQ(read_file("FILE_ID.DIZ"), "untouched");
}

TEST_F(DescribeRun, RefusesADescriptionFileThatIsTheInput) {
  ::mkdir("SUB", 0755);
  ASSERT_EQ(::link("SONG.MOD", "HARD.LNK"), 0);
  ASSERT_EQ(::symlink("SONG.MOD", "soft.lnk"), 0);
  const std::string module = read_file("SONG.MOD");
  const std::string drawing = read_file("SONG.CDR");
  // Files are compared by device and inode after links are followed, so other spellings, a detour
  // through SUB and both kinds of link all count as the input. The CDR row shows that the refusal
  // is not confined to the module readers.
  for (const std::vector<std::string>& params :
       std::vector<std::vector<std::string>>{{"SONG.MOD", "SONG.MOD"},
                                             {"SONG.MOD", "song.mod"},
                                             {"song.mod", "./SONG.MOD"},
                                             {"SONG.MOD", "SUB/../SONG.MOD"},
                                             {"SONG.MOD", "HARD.LNK"},
                                             {"SONG.MOD", "soft.lnk"},
                                             {"SONG.CDR", "song.cdr"}}) {
    EXPECT_EQ(run(params), kSameFileExit) << params[1];
  }
  EXPECT_EQ(read_file("SONG.MOD"), module);
  EXPECT_EQ(read_file("SONG.CDR"), drawing);
  EXPECT_FALSE(exists("FILE_ID.DIZ"));
}

}  // namespace
}  // namespace describe
