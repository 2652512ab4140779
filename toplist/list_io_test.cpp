/*
 * Checks the list reader and writer through real files: raw bytes are written and read back as
 * lines, or lines are written and compared as raw bytes. No dos::TestedIo scope is open, so a
 * failed open or create is expected as a thrown dos::ProgramExit carrying the DOS error code.
 */
#include "list_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "dos_error.h"
#include "test_support.h"

namespace toplist {
namespace {

using dos::testing::read_file;
using dos::testing::ScopedTempDir;
using dos::testing::write_file;

// All lines of a file, read the way the list passes read it.
std::vector<std::string> read_all(const std::string& path, std::size_t buffer_size) {
  ListReader reader(buffer_size);
  reader.open(path, "TEST.BBS");
  std::vector<std::string> lines;
  // Reading comes before the end test, so an empty file still gives its one empty line. Each view
  // is copied into a string first, because at_eof() may refill the buffer under it.
  do {
    lines.emplace_back(reader.read_line());
  } while (!reader.at_eof());
  reader.close();
  return lines;
}

struct ReadCase {
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(ListReader, FollowsTheDosLineRulesAtEveryBufferSize) {
  const std::string long_line(300, 'L');
  const std::vector<ReadCase> cases = {
      {"", {""}},
      {"a\r\n", {"a"}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\rb\r", {"a", "b"}},  // lone CR ends a line
      {"a\nb\r\n", {"a\nb"}},  // lone LF is a character
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\r\nb\x1a"
       "c\r\n",
       {"a", "b"}},  // Ctrl-Z ends the file
      {"a\r\n\x1a", {"a"}},
      {"\x1a", {""}},
      {long_line + "\r\nz\r\n", {long_line.substr(0, 255), "z"}},
      {long_line, {long_line.substr(0, 255)}},
      {"\r\n", {""}},
  };
  ScopedTempDir dir;
  // Size 1 puts CR and LF in separate reads; at 256 the 300-character line overruns the buffer,
  // while 4096 holds it whole.
  for (std::size_t buffer_size : {1, 2, 3, 7, 256, 4096}) {
    for (const ReadCase& c : cases) {
      write_file("T.BBS", c.bytes);
      EXPECT_EQ(read_all("T.BBS", buffer_size), c.lines)
          << "buffer " << buffer_size << ", bytes \"" << c.bytes.substr(0, 20) << "\"";
    }
  }
}

TEST(ListWriter, EndsLinesWithCrLfAcrossFullBuffers) {
  ScopedTempDir dir;
  // "short", CR LF and "x" fill the 8 bytes exactly; the 20 y's then force a flush and bypass the
  // buffer.
  ListWriter writer(8);
  writer.create("OUT.TMP", "OUT.TMP");
  writer.write_line("short");
  writer.write("x");
  writer.write_line(std::string(20, 'y'));
  writer.write_line("");
  writer.close();
  EXPECT_EQ(read_file("OUT.TMP"), "short\r\nx" + std::string(20, 'y') + "\r\n\r\n");
}

TEST(ListWriter, ReadOnlyFileIsNotEmptied) {
  ScopedTempDir dir;
  write_file("OLD.TOP", "keep");
  // create() looks at the mode bits before opening with O_TRUNC, so the refusal also holds for
  // root.
  ASSERT_EQ(::chmod("OLD.TOP", 0444), 0);
  ListWriter writer;
  try {
    writer.create("OLD.TOP", "OLD.TOP");
    FAIL() << "created a read-only file";
  } catch (const dos::ProgramExit& e) {
    EXPECT_EQ(e.code, 5);
  }
  EXPECT_EQ(read_file("OLD.TOP"), "keep");
}

TEST(ListReader, MissingFileIsFatal) {
  ScopedTempDir dir;
  ListReader reader;
  try {
    reader.open("NONE.BBS", "NONE.BBS");
    FAIL() << "opened a missing file";
  } catch (const dos::ProgramExit& e) {
    EXPECT_EQ(e.code, 2);
  }
}

}  // namespace
}  // namespace toplist
