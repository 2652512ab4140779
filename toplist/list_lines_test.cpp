#include "list_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace toplist {
namespace {

struct CounterCase {
  const char* line;
  int counter;
};

TEST(DownloadCounter, ReadsOnlyTwoDigitsInColumns14To17OfALongerLine) {
  const CounterCase cases[] = {
      {"TOOL.ZIP     [07] A tool", 7},
      {"TOOL.ZIP     [99] A tool", 99},
      {"TOOL.ZIP     [00] Fresh upload", 0},
      {"TOOL.ZIP     [42]x", 42},               // 18 characters: just long enough
      {"TOOL.ZIP     [42]", -1},                // ends at column 17
      {"TOOL.ZIP     [4 ] One digit", -1},      // one digit and a blank
      {"TOOL.ZIP     [123] Three digits", -1},  // "]" not in column 17
      {"TOOL.ZIP      [12] Shifted", -1},       // bracket in column 15
      {"TOOL.ZIP    [12]  Shifted", -1},        // bracket in column 13
      {"TOOL.ZIP     (12) Parens", -1},
      {"TOOL.ZIP     [1a] Letter", -1},
      {"TOOL.ZIP     [a1] Letter", -1},
      {"X            [05] Any name field", 5},  // columns 1 to 13 are not examined
      {"", -1},
  };
  for (const CounterCase& c : cases) {
    EXPECT_EQ(download_counter(c.line), c.counter) << '"' << c.line << '"';
  }
}

TEST(Markers, MatchTheFirstNineBytesExactly) {
  EXPECT_TRUE(is_opening_line(" \xC9\xCD[ToP]\xCD\xCD\xCD\xBB"));
  EXPECT_TRUE(is_opening_line(" \xC9\xCD[ToP]\xCD"));
  EXPECT_TRUE(is_closing_line(" \xCD\xCD[ToP]\xCD\xCD"));
  // One character off each time.
  EXPECT_FALSE(is_opening_line("\xC9\xCD[ToP]\xCD\xCD"));   // leading blank removed
  EXPECT_FALSE(is_opening_line(" \xC9\xCD[TOP]\xCD\xCD"));  // other case
  EXPECT_FALSE(is_opening_line(" \xC9\xCD[ToP]"));          // only eight characters
  EXPECT_FALSE(is_opening_line(" \xC9\xCD[ToP]-"));
  EXPECT_FALSE(is_closing_line(" \xCD\xCD[ToP]"));
  EXPECT_FALSE(is_closing_line(" \xCD\xCD[top]\xCD"));
  EXPECT_FALSE(is_closing_line(" \xC9\xCD[ToP]\xCD"));  // an opening line does not close
  // The statistic heading is no closing line.
  EXPECT_FALSE(is_closing_line(" \xCD\xCD[Area Statistic]\xCD"));
}

TEST(EntryLine, AnyFirstCharacterButBlankOrPlus) {
  EXPECT_TRUE(is_entry_line("TOOL.ZIP     [01] x"));
  EXPECT_TRUE(is_entry_line("--- Utilities ---"));
  EXPECT_TRUE(is_entry_line("*"));
  EXPECT_FALSE(is_entry_line(" continued description"));
  EXPECT_FALSE(is_entry_line("+continued"));
  EXPECT_FALSE(is_entry_line(""));
}

}  // namespace
}  // namespace toplist
