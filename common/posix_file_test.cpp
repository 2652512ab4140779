#include "posix_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "test_support.h"

namespace dos {
namespace {

class FollowLinkTest : public ::testing::Test {
 protected:
  void TearDown() override { set_protected_symlinks_for_tests(-1); }
  testing::ScopedTempDir dir_;
};

TEST_F(FollowLinkTest, FollowsChainsAndKeepsPlainNames) {
  ASSERT_EQ(::mkdir("real", 0755), 0);
  testing::write_file("real/list.txt", "x");
  ASSERT_EQ(::symlink("real/list.txt", "first"), 0);
  ASSERT_EQ(::symlink("first", "second"), 0);
  ASSERT_EQ(::symlink("/nowhere/at/all", "dangling"), 0);
  const struct {
    const char* name;
    std::string want;
  } cases[] = {
      {"second", "./real/list.txt"},      {"first", "./real/list.txt"},
      {"real/list.txt", "real/list.txt"}, {"missing", "missing"},
      {"dangling", "/nowhere/at/all"},
  };
  for (const auto& c : cases) {
    std::string target;
    EXPECT_EQ(follow_link_as_kernel(c.name, &target), 0) << c.name;
    EXPECT_EQ(target, c.want) << c.name;
  }
}

TEST_F(FollowLinkTest, StopsALoop) {
  ASSERT_EQ(::symlink("b", "a"), 0);
  ASSERT_EQ(::symlink("a", "b"), 0);
  std::string target;
  EXPECT_EQ(follow_link_as_kernel("a", &target), ELOOP);
}

// A link owned by another user in a sticky world-writable directory of a third owner is
// not followed while the rule applies, and is where the kernel would follow it.
TEST_F(FollowLinkTest, KeepsTheProtectedSymlinkRule) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the link and directory away";
  ASSERT_EQ(::mkdir("shared", 01777), 0);
  ASSERT_EQ(::chmod("shared", 01777), 0);
  ASSERT_EQ(::chown("shared", 65534, 65534), 0);
  ASSERT_EQ(::symlink("/etc/hostname", "shared/planted"), 0);
  ASSERT_EQ(::lchown("shared/planted", 12345, 12345), 0);
  ASSERT_EQ(::symlink("/etc/hostname", "shared/own"), 0);
  std::string target;
  set_protected_symlinks_for_tests(1);
  EXPECT_EQ(follow_link_as_kernel("shared/planted", &target), EACCES);
  EXPECT_EQ(follow_link_as_kernel("shared/own", &target), 0);
  EXPECT_EQ(target, "/etc/hostname");
  ASSERT_EQ(::lchown("shared/planted", 65534, 65534), 0);  // the directory's owner's link
  EXPECT_EQ(follow_link_as_kernel("shared/planted", &target), 0);
  ASSERT_EQ(::lchown("shared/planted", 12345, 12345), 0);
  set_protected_symlinks_for_tests(0);
  EXPECT_EQ(follow_link_as_kernel("shared/planted", &target), 0);
}

}  // namespace
}  // namespace dos
