/*
 * Checks at which offsets a list is cut into parts, and how many parts its size and the processor
 * count allow. The cutting tests write a list to disk, open it and compare part_starts() with
 * offsets worked out by hand. The counting test needs no file and passes the processor count
 * itself, so its results do not depend on the machine.
 */
#include "list_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace toplist {
namespace {

using dos::testing::ScopedTempDir;
using dos::testing::write_file;

struct StartsCase {
  const char* what;
  std::string bytes;
  int parts;
  std::vector<std::uint64_t> starts;
};

TEST(PartStarts, BeginEachPartBehindTheFirstLineEndOfItsShare) {
  const std::string line = "F.ZIP        [01] ten ch\r\n";  // 26 characters
  std::string four;
  for (int i = 0; i < 4; ++i) four += line;
  // Four lines make 104 bytes, so four parts aim at 26, 52 and 78. The line ends behind these give
  // 52, 78 and 104, and 104 is the file's size, so no part begins there.
  const std::vector<StartsCase> cases = {
      {"one part", four, 1, {0}},
      {"shares at 52: just behind a line end, so the next one", four, 2, {0, 78}},
      {"shares at 26, 52, 78", four, 4, {0, 52, 78}},
      {"a lone CR ends a line", std::string(25, 'x') + "\r" + std::string(24, 'y'), 2, {0, 26}},
      {"the LF behind the CR belongs to the line",
       std::string(21, 'a') + "\r\n" + std::string(19, 'b'),
       2,
       {0, 23}},
      {"the share falls on the LF of a CR LF: the next line end counts",
       std::string(20, 'a') + "\r\n" + std::string(20, 'b') + "\r\n" + "c",
       2,
       {0, 44}},
      {"a Ctrl-Z before the next line end: no more parts",
       std::string(60, 'x') + "\x1a\r\n" + std::string(10, 'y'),
       2,
       {0}},
      {"no line end behind the share", four + std::string(200, 'x'), 2, {0}},
      {"a CR as the last byte", std::string(30, 'a') + "\r", 2, {0}},
      {"a long line: the share inside it makes no part",
       std::string(150, 'L') + "\r\n" + four,
       4,
       {0, 152, 204}},
  };
  ScopedTempDir dir;
  for (const StartsCase& c : cases) {
    write_file("L.BBS", c.bytes);
    dos::BufferedReader list;
    list.open("L.BBS", "L.BBS");
    EXPECT_EQ(part_starts(list, c.parts), c.starts) << c.what;
  }
}

TEST(PartStarts, SearchesOneMegabyteForALineEnd) {
  ScopedTempDir dir;
  const std::uint64_t mib = 1024 * 1024;
  // The second share starts at 1 MiB - 46 and the CR lies 1 MiB - 54 further on, just within the
  // search.
  const std::string near =
      std::string(mib, 'a') + std::string(mib - 100, 'n') + "\r\n" + "tail\r\n";
  // Here the share starts at 1.5 MiB + 4 and the CR lies at 3 MiB, out of reach.
  const std::string far = std::string(mib, 'a') + std::string(2 * mib, 'f') + "\r\n" + "tail\r\n";
  dos::BufferedReader list;
  write_file("L.BBS", near);
  list.open("L.BBS", "L.BBS");
  EXPECT_EQ(part_starts(list, 2), (std::vector<std::uint64_t>{0, 2 * mib - 98}));
  write_file("L.BBS", far);
  list.open("L.BBS", "L.BBS");
  EXPECT_EQ(part_starts(list, 2), (std::vector<std::uint64_t>{0}));
}

TEST(PartsFor, SplitsOnlyLongListsAndNoPartUnderEightMegabytes) {
  const std::uint64_t mib = 1024 * 1024;
  struct Case {
    std::uint64_t size;
    unsigned processors;
    int parts;
  };
  // 200 MiB would hold 25 parts of 8 MiB, but four is the cap. Zero processors, which
  // hardware_concurrency() gives when it cannot tell, still makes one part.
  const Case cases[] = {
      {0, 8, 1},         {16 * mib - 1, 8, 1}, {16 * mib, 8, 2},  {31 * mib, 8, 3},
      {200 * mib, 8, 4}, {200 * mib, 2, 2},    {200 * mib, 1, 1}, {200 * mib, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parts_for(c.size, c.processors), c.parts) << c.size << " bytes, " << c.processors;
  }
}

}  // namespace
}  // namespace toplist
