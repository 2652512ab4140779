#include "list_rewrite.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace toplist {
namespace {

using dos::testing::read_file;
using dos::testing::ScopedTempDir;
using dos::testing::write_file;

const std::string kOpen = " \xC9\xCD[ToP]\xCD";
const std::string kClose = " \xCD\xCD[ToP]\xCD";
const std::string kNewBlock = "<new block>\r\n";

// The rewrite as plainly as it can be said: split by the DOS line rules, then drop
// each old block and put the new one in its place.
std::string reference_rewrite(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t at = 0;
  do {
    std::size_t cr = text.find('\r', at);
    std::string line = text.substr(at, cr == std::string::npos ? std::string::npos : cr - at);
    lines.push_back(line.substr(0, 255));
    at = cr == std::string::npos ? text.size() : cr + 1;
    if (cr != std::string::npos && at < text.size() && text[at] == '\n') ++at;
  } while (at < text.size());
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with(kOpen)) {
      while (++i < lines.size() && !lines[i].starts_with(kClose)) {
      }
      out += kNewBlock;
    } else {
      out += lines[i] + "\r\n";
    }
  }
  return out;
}

std::string random_list(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {
      "A.ZIP        [12] entry\r\n",
      "B.ZIP        [00] entry\r\n",
      " continuation\r\n",
      "+ more\r\n",
      "\r\n",
      kOpen + "\xCD\xCD\xBB\r\n",
      kClose + "\xCD\xCD\r\n",
      std::string(300, 'L') + "\r\n",
      std::string(255, 'M') + "\r\n",
      "lone CR\r",
      "lone\nLF\r\n",
      "\x1a",
      "no end",
      kOpen + "\r",
  };
  std::string list;
  const int count = static_cast<int>(rng() % 12);
  for (int i = 0; i < count; ++i) {
    // Plain entries most of the time, so unchanged stretches come before and after.
    const std::size_t pick = rng() % 3 == 0 ? rng() % pieces.size() : rng() % 3;
    list += pieces[pick];
  }
  return list;
}

TEST(RewriteList, MatchesTheLineForLineRewriteOnGeneratedLists) {
  ScopedTempDir dir;
  std::mt19937 rng(20240601);
  for (int trial = 0; trial < 600; ++trial) {
    const std::string list = random_list(rng);
    write_file("L.BBS", list);
    const std::size_t buffer_size = 1 + rng() % 64;

    ListReader reader(buffer_size);
    reader.open("L.BBS", "L.BBS");
    top_table table;
    const scan_totals totals = scan_list(reader, table);
    reader.close();

    for (const bool copy_unchanged : {true, false}) {
      reader.open("L.BBS", "L.BBS");
      ListWriter out(1 + rng() % 64);
      out.create("L.TMP", "L.TMP");
      rewrite_list(reader, out, copy_unchanged ? totals.edits : whole_list(),
                   [&out] { out.write(kNewBlock); });
      out.close();
      reader.close();
      ASSERT_EQ(read_file("L.TMP"), reference_rewrite(list))
          << "trial " << trial << (copy_unchanged ? " with copies" : " line for line");
    }
  }
}

TEST(RewriteList, PlainListsAreCopiedWhole) {
  ScopedTempDir dir;
  write_file("L.BBS", "A.ZIP        [12] entry\r\n desc\r\n\x1ajunk");
  ListReader reader;
  reader.open("L.BBS", "L.BBS");
  top_table table;
  const edit_span edits = scan_list(reader, table).edits;
  EXPECT_FALSE(edits.any);
  EXPECT_EQ(edits.list_end, 32u);  // up to the Ctrl-Z

  write_file("L.BBS", "A\r\n" + kOpen + "\r\nin\r\n" + kClose + "\r\nB\r\n");
  reader.open("L.BBS", "L.BBS");
  const edit_span block = scan_list(reader, table).edits;
  EXPECT_TRUE(block.any);
  EXPECT_EQ(block.begin, 3u);
  EXPECT_EQ(block.end, 3u + 11 + 4 + 11);
}

}  // namespace
}  // namespace toplist
