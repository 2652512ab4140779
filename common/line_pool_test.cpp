/*
 * Checks that records are aligned, do not overlap and are reused, and what happens when a limit is
 * reached, both with a null result and with the fatal exit.
 */
#include "line_pool.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "dos_error.h"

namespace dos {
namespace {

TEST(RecordPoolTest, RecordsAreDistinctAlignedAndReused) {
  RecordPool pool(90);
  std::vector<char*> records;
  // 20000 records take seven chunks: the first six hold 16128 together, and the seventh brings the
  // room to 32512.
  for (int i = 0; i < 20000; ++i) {
    char* r = static_cast<char*>(pool.allocate());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r) % alignof(std::max_align_t), 0u);
    // All 90 bytes are filled, and the first and last are checked once every record is written, so
    // an overlap of neighbours would show.
    std::memset(r, i & 0x7f, 90);
    records.push_back(r);
  }
  EXPECT_EQ(pool.in_use(), 20000u);
  EXPECT_EQ(std::set<char*>(records.begin(), records.end()).size(), records.size());
  for (int i = 0; i < 20000; ++i) {
    ASSERT_EQ(records[i][0], static_cast<char>(i & 0x7f));
    ASSERT_EQ(records[i][89], static_cast<char>(i & 0x7f));
  }
  pool.release(records[7]);
  pool.release(records[9]);
  pool.release(nullptr);
  EXPECT_EQ(pool.in_use(), 19998u);
  // Compared as a set, since the last record released comes back first: 9 before 7.
  std::set<void*> again = {pool.allocate(), pool.allocate()};
  EXPECT_EQ(again, (std::set<void*>{records[7], records[9]}));
}

TEST(RecordPoolTest, LimitGivesNoRecordWhenFailSoft) {
  RecordPool pool(16);
  pool.set_limit(3);
  pool.set_fail_soft(true);
  void* a = pool.allocate();
  void* b = pool.allocate();
  void* c = pool.allocate();
  EXPECT_NE(c, nullptr);
  EXPECT_EQ(pool.allocate(), nullptr);
  EXPECT_EQ(pool.in_use(), 3u);
  pool.release(b);
  // The first chunk still has 253 untouched records, but the free list is used before them, hence
  // the same address.
  EXPECT_EQ(pool.allocate(), b);  // a record given back can be had again
  EXPECT_EQ(pool.allocate(), nullptr);
  pool.set_limit(0);
  EXPECT_NE(pool.allocate(), nullptr);
  pool.release(a);
}

TEST(RecordPoolTest, UnmetRequestIsFatal203) {
  RecordPool pool(32);
  pool.set_limit(1);
  pool.allocate();
  ::testing::internal::CaptureStderr();
  try {
    pool.allocate();
    ADD_FAILURE() << "no ProgramExit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 203);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Runtime error 203 at heap.\n");
}

TEST(RecordPoolTest, EnvironmentSetsTheLimit) {
  setenv("BBS_POOL_LIMIT", "2", 1);
  RecordPool pool(8);
  // The limit is read in the constructor, so the variable can go at once and does not reach other
  // pools.
  unsetenv("BBS_POOL_LIMIT");
  pool.set_fail_soft(true);
  EXPECT_NE(pool.allocate(), nullptr);
  EXPECT_NE(pool.allocate(), nullptr);
  EXPECT_EQ(pool.allocate(), nullptr);
  setenv("BBS_POOL_LIMIT", "junk", 1);
  RecordPool unlimited(8);
  unsetenv("BBS_POOL_LIMIT");
  unlimited.set_fail_soft(true);
  // 1000 records need a third chunk, as the first two hold 768.
  for (int i = 0; i < 1000; ++i) ASSERT_NE(unlimited.allocate(), nullptr);
}

}  // namespace
}  // namespace dos
