/*
 * Runs describe_cdr on drawings built byte by byte and compares its exit code and the bytes left
 * in FILE_ID.DIZ. The table holds inputs that must end with code 0, the separate tests those that
 * stop the program and must leave the old description as it was. Files go by bare names, so each
 * case makes its ScopedTempDir before the first write.
 */
#include "cdr_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "describe_test_support.h"
#include "test_support.h"

namespace describe {
namespace {

using dos::testing::read_file;
using dos::testing::ScopedTempDir;
using dos::testing::write_file;
using testing::exit_code_of;

using namespace std::string_literals;

// "RIFF", a length, a form type and chunk bytes up to offset 42.
std::string riff_head() {
  // The literal is split because \x00 followed by the C of CDR3 would be read as one longer hex
  // escape; the s suffix keeps the NULs.
  std::string head = "RIFF\x10\x20\x00\x00"s + "CDR3LIST";
  // 16 bytes stand so far, so 26 fillers follow; being nonzero, they would show up in the output
  // if copying began too early.
  head.resize(42, '\x01');
  return head;
}

struct CdrCase {
  // Also becomes the gtest case name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* what;
  std::string input;
  std::string expected;
};

class CdrTable : public ::testing::TestWithParam<CdrCase> {};

TEST_P(CdrTable, WritesTheDescriptionBytes) {
  const CdrCase& c = GetParam();
  ScopedTempDir dir;
  write_file("DRAWING.CDR", c.input);
  // Longer than some expected results, so a tail left from the old text would fail the comparison.
  write_file("FILE_ID.DIZ", "old description that must go");
  EXPECT_EQ(exit_code_of([] { describe_cdr("DRAWING.CDR", "FILE_ID.DIZ"); }), 0);
  EXPECT_EQ(read_file("FILE_ID.DIZ"), c.expected);
  EXPECT_EQ(read_file("DRAWING.CDR"), c.input);
}

const std::string kUnknown = "[00] CDR - neidentifikovany format\r\n";

// A case is shown by its name (in the test list and a failure), not as a byte dump.
void PrintTo(const CdrCase& c, std::ostream* os) {
  *os << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CdrTable,
    ::testing::Values(
        CdrCase{"riff_two_texts", riff_head() + "Logo\0Firma s.r.o.\0trailing chunks"s,
                "[00] CDR: Logo\r\nFirma s.r.o."},
        CdrCase{"nuls_at_42_and_43", riff_head() + "\0\0more"s, "[00] CDR: \r\n"},
        CdrCase{"first_text_300_bytes", riff_head() + std::string(300, 'k') + "\0two\0"s,
                "[00] CDR: " + std::string(300, 'k') + "\r\ntwo"},
        CdrCase{"cr_lf_and_high_bytes_copied", riff_head() + "a\r\nb\xfe\0\x1a\xb1\0"s,
                "[00] CDR: a\r\nb\xfe\r\n\x1a\xb1"},
        CdrCase{"riff_of_another_kind",
                "RIFF\x24\x08\x00\x00WAVEfmt "s + std::string(26, 'w') + "pcm\0data\0"s,
                "[00] CDR: pcm\r\ndata"},
        CdrCase{"not_riff", "GIF89a" + std::string(60, '\0'), kUnknown},
        CdrCase{"lower_case_riff", "riff" + riff_head().substr(4) + "t1\0t2\0"s, kUnknown},
        CdrCase{"not_riff_exactly_42", std::string(42, 'x'), kUnknown}),
    [](const ::testing::TestParamInfo<CdrCase>& info) { return std::string(info.param.what); });

TEST(CdrReader, HeadShorterThan42BytesLeavesDescriptionUntouched) {
  // Empty, inside the signature, and one byte short of the head.
  for (std::size_t length : {0, 3, 41}) {
    ScopedTempDir dir;
    write_file("SHORT.CDR", riff_head().substr(0, length));
    write_file("FILE_ID.DIZ", "keep me");
    EXPECT_EQ(exit_code_of([] { describe_cdr("SHORT.CDR", "FILE_ID.DIZ"); }), 100) << length;
    EXPECT_EQ(read_file("FILE_ID.DIZ"), "keep me") << length;
  }
}

TEST(CdrReader, RiffEndingBeforeATextsNulStopsWithCode100) {
  for (const std::string& tail : {""s, "first"s, "first\0second"s}) {
    ScopedTempDir dir;
    write_file("CUT.CDR", riff_head() + tail);
    write_file("FILE_ID.DIZ", "old");
    // Unlike with a short head, create has already run here, but close is never reached.
    EXPECT_EQ(exit_code_of([] { describe_cdr("CUT.CDR", "FILE_ID.DIZ"); }), 100);
    EXPECT_EQ(read_file("FILE_ID.DIZ"), "old");  // the new one was never complete
  }
}

TEST(CdrReader, MissingDrawingIsFatalBeforeTheDescriptionIsTouched) {
  ScopedTempDir dir;
  write_file("FILE_ID.DIZ", "keep me");
  EXPECT_EQ(exit_code_of([] { describe_cdr("NONE.CDR", "FILE_ID.DIZ"); }), 2);
  EXPECT_EQ(read_file("FILE_ID.DIZ"), "keep me");
}

}  // namespace
}  // namespace describe
