#include "list_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

TEST(ClassifyLine, AnswersAsTheTestsOneByOne) {
  // Lines around the length of 17 where the counter begins to count, markers cut
  // short, and bytes that look like digits or brackets but are not.
  std::vector<std::string> lines = {
      "",
      " ",
      "+",
      "T",
      " \xC9\xCD[ToP]\xCD",
      " \xC9\xCD[ToP]",
      " \xC9\xCD[ToP]\xCD and the rest of the frame",
      " \xCD\xCD[ToP]\xCD",
      "TOOL.ZIP     [42]",
      "TOOL.ZIP     [42]x",
      "TOOL.ZIP     [4:] x",
      "TOOL.ZIP     [/9] x",
      "TOOL.ZIP     [99] x",
      "+OOL.ZIP     [12] continued",
      " OOL.ZIP     [12] continued",
  };
  std::mt19937 rng(17);
  const std::string alphabet = " +[]09/:aZ\xC9\xCD";
  for (int i = 0; i < 4000; ++i) {
    std::string line(rng() % 24, ' ');
    for (char& c : line) c = alphabet[rng() % alphabet.size()];
    if (line.size() > 17 && rng() % 2 == 0) {
      line[13] = '[';
      line[16] = ']';
    }
    lines.push_back(line);
  }
  for (const std::string& line : lines) {
    const LineKind kind = classify_line(line);
    EXPECT_EQ(kind.opening, is_opening_line(line)) << '"' << line << '"';
    EXPECT_EQ(kind.entry, is_entry_line(line)) << '"' << line << '"';
    EXPECT_EQ(kind.counter, download_counter(line)) << '"' << line << '"';
  }
}

}  // namespace
}  // namespace toplist
