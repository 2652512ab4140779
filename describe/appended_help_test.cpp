/*
 * Checks image_size on images held in strings, and print_appended_help on executables written to a
 * temporary directory. elf_file builds a small ELF image from an ElfLayout by way of put, and
 * image_size_of wraps a string as the byte source. The PrintHelp fixture stores an image as
 * OWN.EXE, makes it parameter 0 and runs the printer under exit_code_of; its tests then look at
 * the headless console's rows, cursor and beeps.
 */
#include "appended_help.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "describe_test_support.h"
#include "dos_env.h"
#include "headless_console.h"
#include "test_support.h"

namespace describe {
namespace {

using dos::testing::read_file;
using dos::testing::ScopedTempDir;
using dos::testing::write_file;
using testing::exit_code_of;
using testing::mz_header;

// Mirrors the reader in appended_help_text: a range that is not wholly inside the string gives
// false, so wild offsets take the same path as with a real file.
std::uint64_t image_size_of(const std::string& file) {
  const ReadAt read_at = [&file](std::uint64_t offset, unsigned char* out, std::size_t n) {
    if (offset > file.size() || n > file.size() - offset) return false;
    std::memcpy(out, file.data() + offset, n);
    return true;
  };
  return image_size(read_at, file.size());
}

// Stores `value` in `n` bytes at `at`, in the given byte order.
void put(std::string& s, std::size_t at, std::uint64_t value, std::size_t n, bool big = false) {
  // i counts from the least significant byte, k is where it lands: 0x1234 in two bytes is stored
  // as 34 12, or as 12 34 when big.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = big ? n - 1 - i : i;
    s[at + k] = static_cast<char>((value >> (8 * i)) & 0xff);
  }
}

// The tests fill this by position, so the field order is part of every case: wide, big, segment
// offset and size, section table, sections, file size.
struct ElfLayout {
  bool wide = true;
  bool big = false;
  std::uint64_t segment_offset = 0;
  std::uint64_t segment_size = 0;
  std::uint64_t section_table = 0;  // 0: none
  std::uint16_t sections = 0;
  std::size_t file_size = 0;
};

// An ELF header with one program header (right behind it) and an optional section
// header table, in a file of layout.file_size bytes.
std::string elf_file(const ElfLayout& l) {
  // Zero filling leaves every field not set below at 0. The size must cover the header and one
  // program header, 120 bytes for ELF64 and 84 for ELF32, as put does not check bounds.
  std::string s(l.file_size, '\0');
  const std::size_t header = l.wide ? 64 : 52;
  const std::size_t ph = l.wide ? 56 : 32;
  const std::size_t sh = l.wide ? 64 : 40;
  const std::size_t word = l.wide ? 8 : 4;
  // The literal is split because E is a hex digit and would otherwise be taken into the \x7f
  // escape.
  std::memcpy(s.data(),
              "\x7f"
              "ELF",
              4);
  s[4] = l.wide ? 2 : 1;
  s[5] = l.big ? 2 : 1;
  s[6] = 1;
  put(s, l.wide ? 32 : 28, header, word, l.big);                     // e_phoff
  put(s, l.wide ? 40 : 32, l.section_table, word, l.big);            // e_shoff
  put(s, l.wide ? 54 : 42, ph, 2, l.big);                            // e_phentsize
  put(s, l.wide ? 56 : 44, 1, 2, l.big);                             // e_phnum
  put(s, l.wide ? 58 : 46, sh, 2, l.big);                            // e_shentsize
  put(s, l.wide ? 60 : 48, l.sections, 2, l.big);                    // e_shnum
  put(s, header + (l.wide ? 8 : 4), l.segment_offset, word, l.big);  // p_offset
  put(s, header + (l.wide ? 32 : 16), l.segment_size, word, l.big);  // p_filesz
  return s;
}

TEST(ImageSize, ElfEndsWhereSectionTableOrLastSegmentEnds) {
  struct Case {
    const char* what;
    ElfLayout layout;
    std::uint64_t expected;
  };
  // In the first case the table ends at 1200 + 320 = 1520, behind the segment's 1000. The last
  // three claim ends past 1000 bytes, such as 990 + 320 = 1310, and must come back as the file
  // size.
  for (const Case& c : {
           Case{"section table last", {true, false, 0, 1000, 1200, 5, 2000}, 1200 + 5 * 64},
           Case{"segment last", {true, false, 0, 1800, 1000, 5, 2000}, 1800},
           Case{"no section table", {true, false, 100, 900, 0, 0, 1500}, 1000},
           Case{"image fills the file", {true, false, 0, 1680, 1000, 10, 1680}, 1680},
           Case{"elf32 big endian", {false, true, 0, 600, 700, 3, 1000}, 700 + 3 * 40},
           Case{"elf32 little endian", {false, false, 0, 900, 700, 3, 1000}, 900},
           Case{"elf64 big endian", {true, true, 0, 300, 400, 2, 1000}, 400 + 2 * 64},
           Case{"table beyond the file", {true, false, 0, 100, 990, 5, 1000}, 1000},
           Case{"segment beyond the file", {true, false, 0, 5000, 400, 2, 1000}, 1000},
           Case{"overflowing sizes", {true, false, 0, ~0ull, 400, 2, 1000}, 1000},
       }) {
    EXPECT_EQ(image_size_of(elf_file(c.layout)), c.expected) << c.what;
  }
}

// A section count of 0 with a table offset set sends the parser to section header 0. The result,
// 600 + 448 = 1048, lies behind the segment's end at 500, so ignoring the stored count would show.
TEST(ImageSize, ElfExtendedSectionCountStandsInSectionZero) {
  ElfLayout l{true, false, 0, 500, 600, 0, 2000};
  std::string s = elf_file(l);
  put(s, 600 + 32, 7, 8);  // sh_size of section 0: the real count
  EXPECT_EQ(image_size_of(s), 600 + 7 * 64);
}

TEST(ImageSize, DosHeaderPagesAndLastPage) {
  struct Case {
    std::uint16_t last_page;
    std::uint16_t pages;
    std::uint64_t expected;
  };
  for (const Case& c :
       {Case{100, 2, 612}, Case{0, 2, 1024}, Case{1, 1, 1}, Case{511, 3, 1535}, Case{0, 1, 512}}) {
    EXPECT_EQ(image_size_of(mz_header(c.last_page, c.pages, 4000)), c.expected)
        << c.last_page << "/" << c.pages;
  }
  // A header that claims more than the file holds leaves no block.
  EXPECT_EQ(image_size_of(mz_header(0, 9, 700)), 700u);
}

// In order: empty, too short for the MZ fields, no known signature, an ELF signature below the
// 52-byte minimum, and a long enough ELF header whose class byte 3 is neither 1 nor 2.
TEST(ImageSize, UnknownOrTruncatedHeaderLeavesNoBlock) {
  for (const std::string& file : {std::string(), std::string("MZ"), std::string(200, 'x'),
                                  std::string("\x7f"
                                              "ELF",
                                              4),
                                  std::string("\x7f"
                                              "ELF\x03\x01") +
                                      std::string(100, '\0')}) {
    EXPECT_EQ(image_size_of(file), file.size());
  }
}

// Needs a test binary whose own image ends exactly at its last byte; a build step that appends
// data to it would fail the first check.
TEST(ImageSize, RealExecutableWithBytesBehindIt) {
  const std::string self = testing::slurp("/proc/self/exe");
  EXPECT_EQ(image_size_of(self), self.size());
  EXPECT_EQ(image_size_of(self + "help\r\n"), self.size());
}

class PrintHelp : public ::testing::Test {
 protected:
  // The file is written by bare name but opened through dir_'s path, so the temporary directory
  // has to be the current one.
  int print(const std::string& exe_contents) {
    write_file("OWN.EXE", exe_contents);
    dos::set_params({}, dir_.path() + "/OWN.EXE");
    return exit_code_of([] { print_appended_help(); });
  }
  ScopedTempDir dir_;
  dos::HeadlessConsole console_;
};

TEST_F(PrintHelp, PrintsEveryByteBehindTheImageAtTheCursor) {
  dos::goto_xy(1, 3);
  // The image fills its last page exactly: the block starts at pages * 512.
  std::string image = mz_header(0, 2, 1024);
  // A start one byte too early would put this Z in front of "Prvy" on row 3.
  image[1023] = 'Z';  // the image's last byte is not printed
  ASSERT_EQ(print(image + "Prvy riadok\r\nDruhy\r\n"), 0);
  EXPECT_EQ(console_.row_text(3).substr(0, 12), "Prvy riadok ");
  EXPECT_EQ(console_.row_text(4).substr(0, 6), "Druhy ");
  EXPECT_EQ(console_.screen().cursor_row, 5);
  EXPECT_EQ(console_.screen().cursor_column, 1);
}

// The image is 10 bytes long. Backspace lets X replace b, the bell beeps once without taking a
// cell, and CR returns to column 1, where Q replaces a.
TEST_F(PrintHelp, OtherContentsGoThroughTheConsoleControlCodes) {
  ASSERT_EQ(print(mz_header(10, 1, 10) + "ab\bX\x07\xb1\xf9\rQ"), 0);
  EXPECT_EQ(console_.row_text(1).substr(0, 5), "QX\xb1\xf9 ");
  EXPECT_EQ(console_.backend().beeps, 1);
}

TEST_F(PrintHelp, NothingBehindTheImagePrintsNothing) {
  ASSERT_EQ(print(mz_header(0, 1, 512)), 0);
  ASSERT_EQ(print(testing::slurp("/proc/self/exe")), 0);
  EXPECT_EQ(console_.row_text(1), std::string(80, ' '));
  EXPECT_EQ(console_.screen().cursor_column, 1);
  EXPECT_EQ(console_.screen().cursor_row, 1);
}

// Sets the path directly, since print() would create the file first.
TEST_F(PrintHelp, MissingExecutableIsFatal) {
  dos::set_params({}, dir_.path() + "/GONE.EXE");
  EXPECT_EQ(exit_code_of([] { print_appended_help(); }), 2);
}

}  // namespace
}  // namespace describe
