/*
 * Checks the ceiling on line records in two ways. A table of invented figures goes through
 * line_limit_for, which gives the same results on every machine. A last test measures the real
 * process and skips itself where too little memory is left.
 */
#include "memory_budget.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "line_list.h"

namespace editor {
namespace {

// The 64-bit type matters: 20 * kGiB does not fit in 32 bits.
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

struct BudgetCase {
  const char* name;
  MemoryFigures figures;
  std::size_t records;
};

void PrintTo(const BudgetCase& c, std::ostream* os) {
  *os << c.name;
}

class Budget : public ::testing::TestWithParam<BudgetCase> {};

// Half of the least figure, in records of 96 bytes, between the floor and the cap.
TEST_P(Budget, IsHalfTheLeastRoomInRecords) {
  // The fixed 96 keeps the expected counts independent of LineRecord's layout. For example, 192
  // MiB halved is 100,663,296 bytes, and divided by 96 gives 1,048,576 records.
  EXPECT_EQ(line_limit_for(GetParam().figures, 96), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Budget,
    ::testing::Values(BudgetCase{"NothingKnown", {}, kMostLineRecords},
                      BudgetCase{"PlentyAvailable", {20 * kGiB, 0, 0, 0}, kMostLineRecords},
                      BudgetCase{"AvailableDecides", {192 * kMiB, 0, 0, 0}, 1'048'576},
                      BudgetCase{"AddressLimitDecides", {20 * kGiB, 96 * kMiB, 0, 0}, 524'288},
                      BudgetCase{"DataLimitDecides", {20 * kGiB, 0, 48 * kMiB, 0}, 262'144},
                      BudgetCase{
                          "GroupDecides", {20 * kGiB, 8 * kGiB, 4 * kGiB, 150 * kMiB}, 819'200},
                      BudgetCase{"FloorHolds", {4 * kMiB, 0, 0, 0}, kLeastLineRecords}),
    [](const ::testing::TestParamInfo<BudgetCase>& info) { return info.param.name; });

// Measured here: with a gigabyte for this process, a million lines fit twice over.
TEST(Budget, WithAGigabyteFreeAMillionLinesFitTwice) {
  const MemoryFigures here = measured_memory();
  ASSERT_GT(here.available, 0u) << "neither MemAvailable nor free pages";
  std::uint64_t least = here.available;
  for (std::uint64_t figure : {here.address_limit, here.data_limit, here.group_room}) {
    // A zero means no limit, so it must not count as the least.
    if (figure != 0) least = std::min(least, figure);
  }
  if (least < kGiB) GTEST_SKIP() << "less than 1 GiB for this process";
  // At 96 bytes a record the bound needs about 366 MiB, so the second measurement made inside this
  // call may come out well below the first.
  EXPECT_GE(default_line_limit(sizeof(LineRecord)), 2'000'000u);
}

}  // namespace
}  // namespace editor
