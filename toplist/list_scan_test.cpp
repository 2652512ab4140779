/*
 * Runs scan_list() over small lists written to a file and compares what comes out: the file and
 * download totals, and the entries the table holds rank by rank. A case starts as plain lines,
 * gets its line ends in join(), goes to disk and comes back through an InputFile and a ListReader.
 * The ranges that the scan notes for the rewrite are not compared here.
 */
#include "list_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace toplist {
namespace {

using dos::testing::ScopedTempDir;
using dos::testing::write_file;

// The leading blank belongs to the marker: the case that drops it with substr(1) expects the line
// to count as an ordinary entry.
const std::string kOpen = " \xC9\xCD[ToP]\xCD\xCD\xCD\xBB";
const std::string kClose = " \xCD\xCD[ToP]\xCD\xCD\xCD";

struct ScanCase {
  const char* what;
  std::vector<std::string> lines;
  std::uint64_t files;
  std::uint64_t downloads;
  std::vector<std::string> ranked;  // the first ranks expected
};

// The last line gets its CR LF too, so a list that ends without one needs a test of its own.
std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(ScanList, CountsEntryLinesOutsideBlocks) {
  // In the first case the two headings count as files along with A.ZIP and B.ZIP, which makes 4;
  // the lines that begin with a blank or a plus and the empty line do not. In the second, the
  // counters 50 and 40 lie inside the block, so the downloads are 2 + 5 = 7.
  const std::vector<ScanCase> cases = {
      {"continuations and headings",
       {"--- Games ---", "A.ZIP        [03] game", " more about A", "+ and more", "* star heading",
        "", "B.ZIP        no counter"},
       4,
       3,
       {"A.ZIP        [03] game"}},
      {"an old block is passed over",
       {"A.ZIP        [02] a", kOpen, "OLD.ZIP      [50] old ranked", "X.ZIP        [40] x", kClose,
        "B.ZIP        [05] b"},
       2,
       7,
       {"B.ZIP        [05] b", "A.ZIP        [02] a"}},
      {"two blocks",
       {kOpen, "O1.ZIP       [09] o", kClose, "A.ZIP        [01] a", kOpen, "O2.ZIP       [09] o",
        kClose},
       1,
       1,
       {"A.ZIP        [01] a"}},
      {"an unclosed block runs to the end",
       {"A.ZIP        [04] a", kOpen, "B.ZIP        [08] b", "C.ZIP        [09] c"},
       1,
       4,
       {"A.ZIP        [04] a"}},
      {"a second opening line inside a block is a block line",
       {kOpen, kOpen, "IN.ZIP       [07] inside", kClose, "A.ZIP        [01] a"},
       1,
       1,
       {"A.ZIP        [01] a"}},
      {"a closing line outside a block is a continuation",
       {kClose, "A.ZIP        [01] a"},
       1,
       1,
       {"A.ZIP        [01] a"}},
      {"markers one character off are ordinary lines",
       {kOpen.substr(1), "A.ZIP        [02] a", " \xC9\xCD[TOP]\xCD", "B.ZIP        [03] b"},
       3,
       5,
       {"B.ZIP        [03] b", "A.ZIP        [02] a"}},
      {"counter zero is ranked", {"Z.ZIP        [00] new"}, 1, 0, {"Z.ZIP        [00] new"}},
      {"the block ends at the closing line itself",
       {kOpen, kClose, "A.ZIP        [06] a"},
       1,
       6,
       {"A.ZIP        [06] a"}},
  };
  ScopedTempDir dir;
  for (const ScanCase& c : cases) {
    write_file("L.BBS", join(c.lines));
    dos::InputFile list;
    list.open("L.BBS", "L.BBS");
    ListReader lines(list, 5);  // tiny blocks put lines across refills
    // A new table for each case, since the scan adds to the one it is given and earlier entries
    // would stay ranked.
    TopTable table;
    const ScanTotals totals = scan_list(lines, table);
    EXPECT_EQ(totals.total_files, c.files) << c.what;
    EXPECT_EQ(totals.total_downloads, c.downloads) << c.what;
    for (std::size_t i = 0; i < c.ranked.size(); ++i) {
      EXPECT_EQ(table.at_rank(static_cast<int>(i) + 1).line, c.ranked[i]) << c.what;
    }
    // The rank behind the last expected one must still hold the filler line, so an entry ranked by
    // mistake, such as one from an old block, fails the case.
    EXPECT_EQ(table.at_rank(static_cast<int>(c.ranked.size()) + 1).line, " [Empty.ToP]") << c.what;
  }
}

TEST(ScanList, LastLineWithoutLineEndIsCounted) {
  ScopedTempDir dir;
  write_file("L.BBS", "A.ZIP        [01] a\r\nB.ZIP        [02] b");
  dos::InputFile list;
  list.open("L.BBS", "L.BBS");
  ListReader lines(list);
  TopTable table;
  const ScanTotals totals = scan_list(lines, table);
  EXPECT_EQ(totals.total_files, 2u);
  EXPECT_EQ(totals.total_downloads, 3u);
}

TEST(ScanList, TotalsGoBeyondSixteenBits) {
  ScopedTempDir dir;
  std::string text;
  // 70000 files and 6930000 downloads; counters of 16 bits would wrap to 4464 and 48720.
  for (int i = 0; i < 70000; ++i) text += "F.ZIP        [99] x\r\n";
  write_file("L.BBS", text);
  dos::InputFile list;
  list.open("L.BBS", "L.BBS");
  ListReader lines(list);
  TopTable table;
  const ScanTotals totals = scan_list(lines, table);
  EXPECT_EQ(totals.total_files, 70000u);
  EXPECT_EQ(totals.total_downloads, 70000u * 99u);
}

}  // namespace
}  // namespace toplist
