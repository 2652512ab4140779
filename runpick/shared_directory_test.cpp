/*
 * Runs shared_directory_reason over a table of modes and owners for user 1000 and compares only
 * whether a reason came back, not its words.
 */
#include "shared_directory.h"

#include <gtest/gtest.h>

namespace runpick {
namespace {

TEST(SharedDirectoryTest, JudgesOwnerAndModeAsStrictModesDoes) {
  constexpr uid_t kUser = 1000;
  struct Case {
    mode_t mode;
    uid_t owner;
    bool shared;
  } cases[] = {
      {0700, kUser, false}, {0755, kUser, false}, {0755, 0, false},      {0775, kUser, true},
      {0757, kUser, true},  {01777, 0, false},    {01775, kUser, false}, {0755, 1001, true},
      {0700, 1001, true},   {01777, 1001, true},  {02775, kUser, true},  {0555, kUser, false},
  };
  // The owner is judged before the sticky bit: 01777 is not shared with owner 0 but is with owner
  // 1001.
  for (const Case& c : cases) {
    struct stat st {};
    st.st_mode = S_IFDIR | c.mode;
    st.st_uid = c.owner;
    EXPECT_EQ(!shared_directory_reason(st, kUser).empty(), c.shared)
        << std::oct << c.mode << " owner " << std::dec << c.owner;
  }
}

}  // namespace
}  // namespace runpick
