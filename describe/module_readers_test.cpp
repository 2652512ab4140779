#include "module_readers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "describe_test_support.h"
#include "dispatch.h"
#include "test_support.h"

namespace describe {
namespace {

using dos::testing::read_file;
using dos::testing::ScopedTempDir;
using dos::testing::write_file;
using testing::exit_code_of;

using namespace std::string_literals;

// One row of the table. The text in what also becomes the test's name, so it must be unique and
// consist of letters, digits and underscores.
struct ModuleCase {
  const char* what;
  Reader reader;
  std::string input;
  std::string expected;
};

const std::string kXmId = "Extended Module: ";  // the 17 bytes before the XM name

class ModuleReaderTable : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleReaderTable, WritesPrefixAndNameWithoutNuls) {
  const ModuleCase& c = GetParam();
  ScopedTempDir dir;
  write_file("SONG.BIN", c.input);
  // This text is longer than several of the expected results, so a file that was overwritten
  // without being emptied would show its tail in the comparison.
  write_file("FILE_ID.DIZ", "old description that must go");
  EXPECT_EQ(exit_code_of([&] { c.reader("SONG.BIN", "FILE_ID.DIZ"); }), 0);
  EXPECT_EQ(read_file("FILE_ID.DIZ"), c.expected);
}

// A case is shown by its name (in the test list and a failure), not as a byte dump.
void PrintTo(const ModuleCase& c, std::ostream* os) {
  *os << c.what;
}

// Literals with NULs inside need the s suffix, as a plain literal would end at the first NUL.
// Several inputs carry bytes behind the field to show where reading stops: ten letters and ten
// NULs fill the 20 bytes of a MOD title, so "xyz" must not appear. For S3M, the nine bytes of
// "Song\0tail" and 19 NULs make 28, and dropping the NULs joins the two words.
INSTANTIATE_TEST_SUITE_P(
    Names, ModuleReaderTable,
    ::testing::Values(
        ModuleCase{"mod_padded_with_nuls", describe_mod,
                   "Funky Beat"s + std::string(10, '\0') + "xyz", "[00] MOD: Funky Beat"},
        ModuleCase{"mod_all_nul", describe_mod, std::string(20, '\0'), "[00] MOD: "},
        ModuleCase{"mod_nuls_inside_and_at_ends", describe_mod,
                   "\0\0AB\0\0CD\0EF\0\0\0\0\0\0\0GH\0"s, "[00] MOD: ABCDEFGH"},
        ModuleCase{"mod_full_length_no_nul", describe_mod, "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                   "[00] MOD: ABCDEFGHIJKLMNOPQRST"},
        ModuleCase{"mod_padded_with_blanks", describe_mod, "  Song              ",
                   "[00] MOD:   Song              "},
        ModuleCase{"mod_control_and_high_bytes_copied", describe_mod,
                   "\r\n\x1a\x07\xff\xb1\x80 t"s + std::string(11, '\0'),
                   "[00] MOD: \r\n\x1a\x07\xff\xb1\x80 t"},
        ModuleCase{"mod_text_file", describe_mod, "This is only a text file.\r\n",
                   "[00] MOD: This is only a text "},
        ModuleCase{"xm_full_name", describe_xm, kXmId + "Twenty chars exactly" + "\x1a rest",
                   "[00] XM: Twenty chars exactly"},
        ModuleCase{"xm_skips_identification", describe_xm,
                   "NAME-LIKE HEADER!" + "tune"s + std::string(16, '\0'), "[00] XM: tune"},
        ModuleCase{"xm_all_nul", describe_xm, kXmId + std::string(20, '\0'), "[00] XM: "},
        ModuleCase{"xm_nuls_inside", describe_xm, kXmId + "\0a\0b\0c  "s + std::string(12, '\0'),
                   "[00] XM: abc  "},
        ModuleCase{"s3m_name_nul_then_bytes", describe_s3m,
                   "Song\0tail"s + std::string(19, '\0') + "\x1a\x10SCRM", "[00] S3M: Songtail"},
        ModuleCase{"s3m_full_28_no_nul", describe_s3m, std::string(28, 'x') + "yy",
                   "[00] S3M: " + std::string(28, 'x')},
        ModuleCase{"s3m_all_nul", describe_s3m, std::string(28, '\0'), "[00] S3M: "},
        ModuleCase{"s3m_blank_padded", describe_s3m, "Dance" + std::string(23, ' '),
                   "[00] S3M: Dance" + std::string(23, ' ')}),
    [](const ::testing::TestParamInfo<ModuleCase>& info) { return std::string(info.param.what); });

// The shortest length is the skipped bytes plus the field, for XM 17 + 20 = 37.
struct ShortCase {
  Reader reader;
  std::size_t shortest_whole;  // bytes the reader needs
};

TEST(ModuleReaders, FileEndingInsideTheFieldStopsWithCode100) {
  for (const ShortCase c :
       {ShortCase{describe_mod, 20}, ShortCase{describe_xm, 37}, ShortCase{describe_s3m, 28}}) {
    ScopedTempDir dir;
    write_file("SHORT.BIN", std::string(c.shortest_whole - 1, 'a'));
    write_file("FILE_ID.DIZ", "old");
    EXPECT_EQ(exit_code_of([&] { c.reader("SHORT.BIN", "FILE_ID.DIZ"); }), 100);
    // The new description is not complete: the old one stays whole.
    EXPECT_EQ(read_file("FILE_ID.DIZ"), "old");

    write_file("WHOLE.BIN", std::string(c.shortest_whole, 'a'));
    EXPECT_EQ(exit_code_of([&] { c.reader("WHOLE.BIN", "FILE_ID.DIZ"); }), 0);
  }
}

// The codes are those of DOS: 2 for a file that is not found, 3 for a path that is not found. Both
// arise when the input is opened, before the description is created.
TEST(ModuleReaders, MissingInputLeavesDescriptionUntouched) {
  ScopedTempDir dir;
  write_file("FILE_ID.DIZ", "keep me");
  EXPECT_EQ(exit_code_of([] { describe_mod("NOSUCH.MOD", "FILE_ID.DIZ"); }), 2);
  EXPECT_EQ(exit_code_of([] { describe_xm("NODIR/SONG.XM", "FILE_ID.DIZ"); }), 3);
  EXPECT_EQ(read_file("FILE_ID.DIZ"), "keep me");
}

TEST(ModuleReaders, ReadOnlyInputIsDescribedAndUnchanged) {
  ScopedTempDir dir;
  const std::string module = "Locked" + std::string(14, '\0') + "pattern data";
  write_file("LOCKED.MOD", module);
  // Unless the test runs as root, a reader that asked for write access would fail on this mode.
  ASSERT_EQ(::chmod("LOCKED.MOD", 0444), 0);
  EXPECT_EQ(exit_code_of([] { describe_mod("LOCKED.MOD", "OUT.DIZ"); }), 0);
  EXPECT_EQ(read_file("OUT.DIZ"), "[00] MOD: Locked");
  EXPECT_EQ(read_file("LOCKED.MOD"), module);
}

TEST(ModuleReaders, UncreatableDescriptionIsFatalAfterOpeningInput) {
  ScopedTempDir dir;
  write_file("SONG.MOD", std::string(20, 'a'));
  // The input exists here, so the code can only come from creating the description.
  EXPECT_EQ(exit_code_of([] { describe_mod("SONG.MOD", "NODIR/OUT.DIZ"); }), 3);
  ::mkdir("RO", 0555);
  if (::geteuid() != 0) {  // root writes anywhere
    // Mode 0555 forbids new files in the directory, which gives the DOS code for access denied.
    EXPECT_EQ(exit_code_of([] { describe_mod("SONG.MOD", "RO/OUT.DIZ"); }), 5);
  }
}

}  // namespace
}  // namespace describe
