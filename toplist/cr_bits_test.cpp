#include "cr_bits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace toplist {
namespace {

struct BitsCase {
  std::vector<int> crs;  // where the CRs stand
  std::uint64_t bits;
};

TEST(CrBits, SetsOneBitForEachCrOfTheSixtyFourBytes) {
  const std::vector<BitsCase> cases = {
      {{}, 0},
      {{0}, 1},
      {{63}, std::uint64_t{1} << 63},
      {{15, 16}, (std::uint64_t{1} << 15) | (std::uint64_t{1} << 16)},  // across halves
      {{31, 32, 47, 48}, (std::uint64_t{3} << 31) | (std::uint64_t{3} << 47)},
  };
  alignas(16) char text[64];
  for (const BitsCase& c : cases) {
    // LFs, Ctrl-Zs and bytes with the high bit set are no CRs.
    for (int i = 0; i < 64; ++i) text[i] = "\n\x1a\x8d\xcd"[i % 4];
    for (int at : c.crs) text[at] = '\r';
    EXPECT_EQ(cr_bits(text), c.bits) << "first CR at " << (c.crs.empty() ? -1 : c.crs[0]);
  }
  std::memset(text, '\r', sizeof text);
  EXPECT_EQ(cr_bits(text), ~std::uint64_t{0});
}

}  // namespace
}  // namespace toplist
