#include "list_rewrite.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dos_error.h"
#include "file_ops.h"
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
// each old block and put the new one in its place. The markers are told apart by the
// first 255 characters of a line; the lines outside the blocks are kept whole. The
// Ctrl-Z that ends the lines, and what follows it, come after them as they stand.
std::string reference_rewrite(const std::string& bytes) {
  const std::size_t ctrl_z = std::min(bytes.find('\x1a'), bytes.size());
  std::string text = bytes.substr(0, ctrl_z);
  std::vector<std::string> lines;
  std::size_t at = 0;
  do {
    std::size_t cr = text.find('\r', at);
    std::string line = text.substr(at, cr == std::string::npos ? std::string::npos : cr - at);
    lines.push_back(line);
    at = cr == std::string::npos ? text.size() : cr + 1;
    if (cr != std::string::npos && at < text.size() && text[at] == '\n') ++at;
  } while (at < text.size());
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].substr(0, 255).starts_with(kOpen)) {
      while (++i < lines.size() && !lines[i].substr(0, 255).starts_with(kClose)) {
      }
      out += kNewBlock;
    } else {
      out += lines[i] + "\r\n";
    }
  }
  return out + bytes.substr(ctrl_z);
}

std::string random_list(std::mt19937& rng, int trial_size) {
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
      "no end",
      kOpen + "\r",
      "\x1a",
      std::string(256, 'N') + "\r",               // cut, ended by a lone CR
      std::string(280, 'O'),                      // cut, no line end
      "P.ZIP" + std::string(400, '\n') + "\r\n",  // lone LFs make it long
      kOpen + std::string(300, 'Q') + "\r\n",     // a long opening line
      kClose + std::string(300, 'R') + "\r\n",
  };
  std::string list;
  const int count = static_cast<int>(rng() % (trial_size + 1));
  for (int i = 0; i < count; ++i) {
    // Plain entries most of the time, so unchanged stretches come before and after.
    std::size_t pick = rng() % 3 == 0 ? rng() % pieces.size() : rng() % 3;
    // Long lists: many short stretches of cut lines and lone CRs between plain ones.
    if (trial_size > 12) pick = rng() % 4 == 0 ? 7 + 2 * (rng() % 2) : rng() % 3;
    if (trial_size > 12 && rng() % 16 == 0) pick = 14 + rng() % 5;
    list += pieces[pick];
  }
  return list;
}

TEST(RewriteList, MatchesTheLineForLineRewriteOnGeneratedLists) {
  ScopedTempDir dir;
  std::mt19937 rng(20240601);
  int full = 0;  // lists with more stretches than ranges
  for (int trial = 0; trial < 600; ++trial) {
    const std::string list = random_list(rng, trial % 10 == 0 ? 400 : 12);
    write_file("L.BBS", list);
    // Small buffers split the long lines; large ones hold them whole.
    const std::size_t buffer_size = rng() % 4 == 0 ? 300 + rng() % 1200 : 1 + rng() % 64;

    dos::InputFile reader;
    reader.open("L.BBS", "L.BBS");
    TopTable table;
    const ScanTotals totals = [&] {
      ListReader lines(reader, buffer_size);
      return scan_list(lines, table);
    }();
    reader.close();
    if (totals.edits.count == ListEdits::kMaxSpans) ++full;

    for (const bool copy_unchanged : {true, false}) {
      reader.open("L.BBS", "L.BBS");
      ListReader lines(reader, buffer_size);
      ::unlink("L.TMP");
      const dos::FileResult created = dos::create_exclusive("L.TMP");
      ASSERT_TRUE(created.ok());
      dos::BufferedWriter out(1 + rng() % 64);
      out.start(created.fd, "L.TMP");
      rewrite_list(lines, out, copy_unchanged ? totals.edits : whole_list(),
                   [&out] { out.write(kNewBlock); });
      EXPECT_TRUE(out.flush());
      ::close(created.fd);
      reader.close();
      ASSERT_EQ(read_file("L.TMP"), reference_rewrite(list))
          << "trial " << trial << (copy_unchanged ? " with copies" : " line for line");
    }
  }
  EXPECT_GT(full, 0);
}

TEST(RewriteList, AListCutShortAfterTheScanGivesWhatItStillHolds) {
  // An upload tool rewrote the list shorter between the scan and the copies; the
  // copies end where the list now ends, with no read error (the change check before
  // the replacement starts the run over).
  ScopedTempDir dir;
  const std::string list = "A.ZIP        [12] entry\r\n" + kOpen + "\r\n" + kClose +
                           "\r\nB.ZIP        [03] entry\r\n\x1atail behind\r\n";
  for (const std::size_t keep :
       {list.size() - 5, list.size() - 20, std::size_t{30}, std::size_t{0}}) {
    write_file("L.BBS", list);
    dos::InputFile reader;
    reader.open("L.BBS", "L.BBS");
    ListReader lines(reader);
    TopTable table;
    const ScanTotals totals = scan_list(lines, table);
    ASSERT_EQ(::truncate("L.BBS", static_cast<off_t>(keep)), 0);
    ::unlink("L.TMP");
    const dos::FileResult created = dos::create_exclusive("L.TMP");
    ASSERT_TRUE(created.ok());
    dos::BufferedWriter out;
    out.start(created.fd, "L.TMP");
    const dos::TestedIo tested;
    rewrite_list(lines, out, totals.edits, [&out] { out.write(kNewBlock); });
    EXPECT_TRUE(out.flush()) << keep;
    EXPECT_EQ(dos::io_result(), 0) << keep;
    ::close(created.fd);
    if (keep == list.size() - 5) {
      // Only the tail behind the Ctrl-Z lost its end: the rest is as ever.
      const std::string whole = reference_rewrite(list);
      EXPECT_EQ(read_file("L.TMP"), whole.substr(0, whole.size() - 5));
    }
  }
}

TEST(RewriteList, NotesTheStretchesThatNeedWork) {
  ScopedTempDir dir;
  TopTable table;
  dos::InputFile reader;
  write_file("L.BBS", "A.ZIP        [12] entry\r\n desc\r\n\x1ajunk");
  reader.open("L.BBS", "L.BBS");
  ListReader lines(reader);
  ListEdits edits = scan_list(lines, table).edits;
  EXPECT_EQ(edits.count, 0);
  EXPECT_EQ(edits.list_end, 32u);  // up to the Ctrl-Z

  // A block, a plain line, then a lone CR next to a cut line: two stretches.
  write_file("L.BBS", "A\r\n" + kOpen + "\r\nin\r\n" + kClose + "\r\nB\r\nC\r" +
                          std::string(256, 'x') + "\r\nD\r\n");
  reader.open("L.BBS", "L.BBS");
  ListReader again(reader);
  edits = scan_list(again, table).edits;
  ASSERT_EQ(edits.count, 2);
  EXPECT_EQ(edits.spans[0].begin, 3u);
  EXPECT_EQ(edits.spans[0].end, 3u + 11 + 4 + 11);
  EXPECT_EQ(edits.spans[1].begin, 3u + 11 + 4 + 11 + 3);
  EXPECT_EQ(edits.spans[1].end, 3u + 11 + 4 + 11 + 3 + 2 + 258);
}

TEST(RewriteList, MoreStretchesThanRangesGrowTheLast) {
  ListEdits edits;
  for (std::uint64_t i = 0; i < 40; ++i) edits.note(i * 10, i * 10 + 5);
  ASSERT_EQ(edits.count, ListEdits::kMaxSpans);
  EXPECT_EQ(edits.spans[30].begin, 300u);
  EXPECT_EQ(edits.spans[30].end, 305u);
  EXPECT_EQ(edits.spans[31].begin, 310u);
  EXPECT_EQ(edits.spans[31].end, 395u);
  edits.note(395, 400);  // adjacent: joined
  EXPECT_EQ(edits.spans[31].end, 400u);
}

}  // namespace
}  // namespace toplist
