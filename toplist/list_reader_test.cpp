#include "list_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace toplist {
namespace {

using dos::testing::ScopedTempDir;
using dos::testing::write_file;

// Keeps a copy of the head, because the reader's views end with the next read. `whole` is left
// out, since for a long line it depends on where the blocks fall.
struct SeenLine {
  std::string head;
  std::uint64_t start;
  std::uint64_t length;
  bool plain;
  bool operator==(const SeenLine&) const = default;
};

// Lets a failed comparison print its lines: 12 characters of the head, then its full size.
std::ostream& operator<<(std::ostream& os, const SeenLine& line) {
  return os << "{\"" << line.head.substr(0, 12) << "\" (" << line.head.size() << "), " << line.start
            << ", " << line.length << ", " << line.plain << "}";
}

struct ReadResult {
  std::vector<SeenLine> lines;
  std::uint64_t end = 0;  // the offset once nothing is left
};

// Every line of "L.BBS" as the list reader gives it; each whole text is checked
// against the file's bytes on the way.
ReadResult read_with_blocks(const std::string& bytes, std::size_t block_size) {
  dos::InputFile file;
  file.open("L.BBS", "L.BBS");
  ListReader reader(file, block_size);
  ReadResult result;
  do {
    const ListLine& line = reader.read_line();
    result.lines.push_back({std::string(line.head), line.start, line.length, line.plain});
    if (!line.whole.empty() || line.length == 0) {
      EXPECT_EQ(line.whole, bytes.substr(line.start, line.length)) << "block " << block_size;
    }
    EXPECT_EQ(line.head, bytes.substr(line.start, std::min<std::uint64_t>(line.length, 255)));
    reader.at_end();
    EXPECT_EQ(line.end, reader.offset());
  } while (!reader.at_end());
  result.end = reader.offset();
  return result;
}

// The same through for_each_line().
ReadResult visit_with_blocks(std::size_t block_size) {
  dos::InputFile file;
  file.open("L.BBS", "L.BBS");
  ListReader reader(file, block_size);
  ReadResult result;
  std::uint64_t expected_start = 0;
  reader.for_each_line([&](const ListLine& line) {
    result.lines.push_back({std::string(line.head), line.start, line.length, line.plain});
    // Each line starts where the one before it ended.
    EXPECT_EQ(line.start, expected_start);
    expected_start = line.end;
  });
  result.end = reader.offset();
  return result;
}

// The DOS line rules spelt out byte by byte, as the model the reader must agree with:
// CR ends a line and an LF right behind it belongs to it, Ctrl-Z or the end ends the
// lines, the head keeps 255 characters, a line is plain when it ends in CR LF and is
// not cut; reading at the end gives one empty line.
ReadResult read_with_model(const std::string& bytes) {
  std::size_t end = bytes.find('\x1a');
  if (end == std::string::npos) end = bytes.size();
  ReadResult result;
  std::size_t at = 0;
  do {
    std::size_t cr = bytes.find('\r', at);
    if (cr == std::string::npos || cr > end) cr = end;
    const std::size_t length = cr - at;
    std::size_t next = cr;
    bool plain = false;
    if (cr < end) {
      next = cr + 1;
      if (next < end && bytes[next] == '\n') {
        ++next;
        plain = length <= 255;
      }
    }
    result.lines.push_back(
        {bytes.substr(at, std::min<std::size_t>(length, 255)), at, length, plain});
    at = next;
  } while (at < end);
  result.end = at;
  return result;
}

struct ReaderCase {
  std::string bytes;
  std::vector<SeenLine> lines;
  std::uint64_t end;
};

TEST(ListReader, FollowsTheDosLineRulesAtEveryBlockSize) {
  const std::string long_line(300, 'L');
  const std::vector<ReaderCase> cases = {
      {"", {{"", 0, 0, false}}, 0},
      {"a\r\n", {{"a", 0, 1, true}}, 3},
      {"a", {{"a", 0, 1, false}}, 1},
      {"a\r\nb", {{"a", 0, 1, true}, {"b", 3, 1, false}}, 4},
      {"a\r\n\r\n", {{"a", 0, 1, true}, {"", 3, 0, true}}, 5},
      {"a\rb\r", {{"a", 0, 1, false}, {"b", 2, 1, false}}, 4},  // lone CRs end lines
      {"a\nb\r\n", {{"a\nb", 0, 3, true}}, 5},                  // a lone LF is a character
      {"a\r\nb\x1a"
       "c\r\n",
       {{"a", 0, 1, true}, {"b", 3, 1, false}},
       4},  // Ctrl-Z ends the lines
      {"a\r\n\x1a", {{"a", 0, 1, true}}, 3},
      {"a\r\x1a\n", {{"a", 0, 1, false}}, 2},  // the LF behind the Ctrl-Z is not read
      {"\x1a", {{"", 0, 0, false}}, 0},
      {"\r\n", {{"", 0, 0, true}}, 2},
      {long_line + "\r\nz\r\n",
       {{long_line.substr(0, 255), 0, 300, false}, {"z", 302, 1, true}},
       305},
      {long_line, {{long_line.substr(0, 255), 0, 300, false}}, 300},
      {std::string(255, 'M') + "\r\n", {{std::string(255, 'M'), 0, 255, true}}, 257},
  };
  ScopedTempDir dir;
  // At size 1 a CR is the last byte of its block, so each line goes through read_line_across(). At
  // 256 the line of 255 M has its CR at the end of one block and its LF in the next, and must
  // still come out plain.
  for (std::size_t block_size : {1, 2, 3, 5, 7, 256, 4096}) {
    for (const ReaderCase& c : cases) {
      write_file("L.BBS", c.bytes);
      const ReadResult got = read_with_blocks(c.bytes, block_size);
      EXPECT_EQ(got.lines, c.lines)
          << "block " << block_size << ", bytes \"" << c.bytes.substr(0, 20) << "\"";
      EXPECT_EQ(got.end, c.end) << "block " << block_size << ", bytes \"" << c.bytes.substr(0, 20)
                                << "\"";
      EXPECT_EQ(visit_with_blocks(block_size).lines, c.lines) << "visited, block " << block_size;
      EXPECT_EQ(visit_with_blocks(block_size).end, c.end) << "visited, block " << block_size;
    }
  }
}

TEST(ListReader, AgreesWithTheLineRulesOnGeneratedLists) {
  static const std::vector<std::string> pieces = {
      "A.ZIP        [12] entry\r\n",
      " continuation\r\n",
      "\r\n",
      "lone CR\r",
      "lone\nLF\r\n",
      "no end",
      std::string(300, 'L') + "\r\n",
      std::string(256, 'N') + "\r",
      "\x1a",
      "\n",
  };
  ScopedTempDir dir;
  std::mt19937 rng(1515);
  for (int trial = 0; trial < 300; ++trial) {
    std::string bytes;
    const int count = static_cast<int>(rng() % 30);
    for (int i = 0; i < count; ++i) bytes += pieces[rng() % pieces.size()];
    write_file("L.BBS", bytes);
    const std::size_t block_size = 1 + rng() % 700;
    const ReadResult expected = read_with_model(bytes);
    const ReadResult got = read_with_blocks(bytes, block_size);
    ASSERT_EQ(got.lines, expected.lines) << "trial " << trial << ", block " << block_size;
    ASSERT_EQ(got.end, expected.end) << "trial " << trial << ", block " << block_size;
    const ReadResult visited = visit_with_blocks(block_size);
    ASSERT_EQ(visited.lines, expected.lines)
        << "visited, trial " << trial << ", block " << block_size;
    ASSERT_EQ(visited.end, expected.end) << "visited, trial " << trial << ", block " << block_size;
  }
}

TEST(ListReader, SeekGoesOnAtALineStartInOrOutsideTheBlock) {
  ScopedTempDir dir;
  const std::string bytes = "first\r\nsecond\r\nthird\r\n\x1a tail";
  write_file("L.BBS", bytes);
  dos::InputFile file;
  file.open("L.BBS", "L.BBS");
  for (std::size_t block_size : {4, 4096}) {
    ListReader reader(file, block_size);
    while (!reader.at_end()) reader.read_line();
    EXPECT_EQ(reader.offset(), 22u);
    reader.seek(7);
    EXPECT_EQ(reader.read_line().head, "second") << block_size;
    EXPECT_EQ(reader.offset(), 15u);
    reader.seek(0);
    EXPECT_EQ(reader.read_line().head, "first") << block_size;
    reader.seek(15);
    EXPECT_EQ(reader.read_line().head, "third") << block_size;
    EXPECT_TRUE(reader.at_end()) << block_size;
    EXPECT_EQ(reader.offset(), 22u) << block_size;
  }
}

}  // namespace
}  // namespace toplist
