#include "top_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace toplist {
namespace {

std::vector<std::string> lines_of(const TopTable& table) {
  std::vector<std::string> lines;
  for (int rank = 1; rank <= kTopSlots; ++rank) lines.emplace_back(table.at_rank(rank).line);
  return lines;
}

TEST(RankEntry, StartsWithTenEmptySlots) {
  TopTable table;
  for (int rank = 1; rank <= kTopSlots; ++rank) {
    EXPECT_EQ(table.at_rank(rank).count, 0);
    EXPECT_EQ(table.at_rank(rank).line, " [Empty.ToP]");
  }
}

TEST(RankEntry, CounterZeroEntriesComeInReverseAheadOfEmptySlots) {
  TopTable table;
  table.rank_entry(0, "A");
  table.rank_entry(0, "B");
  table.rank_entry(0, "C");
  EXPECT_EQ(lines_of(table), (std::vector<std::string>{
                                 "C", "B", "A", " [Empty.ToP]", " [Empty.ToP]", " [Empty.ToP]",
                                 " [Empty.ToP]", " [Empty.ToP]", " [Empty.ToP]", " [Empty.ToP]"}));
}

TEST(RankEntry, KeepsTheTenHighestAndLaterEqualsAhead) {
  TopTable table;
  // Eleven distinct counters in mixed order: 5 is the lowest and drops out.
  const unsigned counters[] = {50, 5, 70, 10, 90, 30, 60, 20, 80, 40, 99};
  for (unsigned c : counters) table.rank_entry(c, "E" + std::to_string(c));
  EXPECT_EQ(lines_of(table), (std::vector<std::string>{"E99", "E90", "E80", "E70", "E60", "E50",
                                                       "E40", "E30", "E20", "E10"}));
  // A tie with the tenth slot still enters and the earlier entry drops out.
  table.rank_entry(10, "late10");
  EXPECT_EQ(table.at_rank(10).line, "late10");
  EXPECT_EQ(table.at_rank(9).line, "E20");
  // Below the tenth: not kept.
  table.rank_entry(9, "low");
  EXPECT_EQ(table.at_rank(10).line, "late10");
  // Equal counters in the middle: the later one ranks first.
  table.rank_entry(70, "second70");
  EXPECT_EQ(table.at_rank(4).line, "second70");
  EXPECT_EQ(table.at_rank(5).line, "E70");
  EXPECT_EQ(table.at_rank(5).count, 70);
}

TEST(RankEntry, CutsTheLineTo79AndClearStartsOver) {
  TopTable table;
  const std::string long_line(100, 'x');
  table.rank_entry(3, long_line);
  EXPECT_EQ(table.at_rank(1).line, std::string(79, 'x'));
  EXPECT_EQ(table.at_rank(1).count, 3);
  table.clear();
  EXPECT_EQ(table.at_rank(1).line, " [Empty.ToP]");
  EXPECT_EQ(table.at_rank(1).count, 0);
}

}  // namespace
}  // namespace toplist
