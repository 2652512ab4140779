/*
 * Checks the POSIX file services against real links, directories, FIFOs and descriptors, mostly
 * made under relative names in the current directory. The fixture is shared by the link-walking
 * tests and by those for unnamed files and opening inputs. The override of the protected-symlink
 * rule is global to the process, so the fixture resets it after each test.
 */
#include "posix_file.h"

#include <fcntl.h>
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
  // Runs after a failed ASSERT or a skip too, so a forced rule cannot leak into the next test.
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
    // A relative link is joined to its own directory: "second" becomes "./first", then
    // "./real/list.txt". A name that is no link comes back unchanged, without "./".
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
  // The walk follows 40 links and gives up when the next name is a link as well.
  EXPECT_EQ(follow_link_as_kernel("a", &target), ELOOP);
}

// A link owned by another user in a sticky world-writable directory of a third owner is
// not followed while the rule applies, and is where the kernel would follow it.
TEST_F(FollowLinkTest, KeepsTheProtectedSymlinkRule) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the link and directory away";
  ASSERT_EQ(::mkdir("shared", 01777), 0);
  // mkdir applies the umask: 022 would leave 01755, and without write permission for others the
  // rule does not apply to the directory.
  ASSERT_EQ(::chmod("shared", 01777), 0);
  ASSERT_EQ(::chown("shared", 65534, 65534), 0);
  ASSERT_EQ(::symlink("/etc/hostname", "shared/planted"), 0);
  // lchown changes the link itself; chown would follow it and change the owner of /etc/hostname.
  ASSERT_EQ(::lchown("shared/planted", 12345, 12345), 0);
  ASSERT_EQ(::symlink("/etc/hostname", "shared/own"), 0);
  std::string target;
  // Forces the rule on, so the result does not depend on this machine's setting.
  set_protected_symlinks_for_tests(1);
  // The link's owner 12345 is neither the effective user 0 nor the directory's owner 65534.
  EXPECT_EQ(follow_link_as_kernel("shared/planted", &target), EACCES);
  EXPECT_EQ(follow_link_as_kernel("shared/own", &target), 0);
  EXPECT_EQ(target, "/etc/hostname");
  ASSERT_EQ(::lchown("shared/planted", 65534, 65534), 0);  // the directory's owner's link
  EXPECT_EQ(follow_link_as_kernel("shared/planted", &target), 0);
  ASSERT_EQ(::lchown("shared/planted", 12345, 12345), 0);
  set_protected_symlinks_for_tests(0);
  EXPECT_EQ(follow_link_as_kernel("shared/planted", &target), 0);
}

// A name that leads to an open descriptor is found as the descriptor's link in /proc,
// through the links the kernel would follow; any other name leads to none.
TEST_F(FollowLinkTest, FindsTheDescriptorLinkANameLeadsTo) {
  testing::write_file("plain", "x");
  ASSERT_EQ(::symlink("/dev/stdout", "to-stdout"), 0);
  ASSERT_EQ(::symlink("plain", "to-plain"), 0);
  ASSERT_EQ(::symlink("/proc/self/exe", "to-exe"), 0);
  const struct {
    const char* name;
    // "to-exe" leads to a /proc link too, but one that does not lie in an "fd" directory, so it is
    // walked like an ordinary link.
    bool descriptor;
  } cases[] = {
      {"/dev/stdout", true}, {"/dev/fd/1", true}, {"/proc/self/fd/1", true},
      {"to-stdout", true},   {"plain", false},    {"to-plain", false},
      {"missing", false},    {"to-exe", false},   {"/dev/null", false},
  };
  for (const auto& c : cases) {
    std::string link;
    EXPECT_EQ(find_descriptor_link(c.name, &link), 0) << c.name;
    EXPECT_EQ(!link.empty(), c.descriptor) << c.name << " -> " << link;
    if (c.descriptor) {
      // Only the tail is compared, since the directory keeps the spelling it was reached by:
      // "/dev/fd/1" stays as it is, while "/dev/stdout" is normally walked to "/proc/self/fd/1".
      EXPECT_NE(link.find("/fd/1"), std::string::npos) << link;
    }
  }
}

TEST_F(FollowLinkTest, AnUnnamedFileGetsAFreeNameOnly) {
  int fd = -1;
  const int err = unnamed_file_in(".", &fd);
  if (err == EOPNOTSUPP || err == EISDIR || err == EINVAL) GTEST_SKIP() << "no O_TMPFILE here";
  ASSERT_EQ(err, 0);
  ASSERT_TRUE(write_all(fd, "whole"));
  testing::write_file("taken", "keep");
  // The refused name leaves the file unnamed but open, so the same descriptor can be named again
  // below.
  EXPECT_EQ(name_unnamed_file(fd, "taken"), EEXIST);
  EXPECT_EQ(testing::read_file("taken"), "keep");
  EXPECT_EQ(name_unnamed_file(fd, "named"), 0);
  ::close(fd);
  EXPECT_EQ(testing::read_file("named"), "whole");
  struct stat st;
  ASSERT_EQ(::stat("named", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FollowLinkTest, OpensAnInputWithoutWaitingAndSaysWhyNot) {
  // Nothing opens this FIFO for writing, so a blocking open for reading would hang the test here.
  ASSERT_EQ(::mkfifo("fifo", 0666), 0);
  ASSERT_EQ(::mkdir("adir", 0777), 0);
  const struct {
    const char* name;
    int err;
  } cases[] = {{"fifo", EACCES}, {"adir", EISDIR}, {"none", ENOENT}};
  for (const auto& c : cases) {
    int fd = -1;
    EXPECT_EQ(open_input_fd(c.name, &fd), c.err) << c.name;
    // The descriptor is handed out only on success, so fd keeps its initial -1.
    EXPECT_EQ(fd, -1) << c.name;
  }
  std::string exe;
  EXPECT_EQ(read_link("/proc/self/exe", &exe), 0);
  EXPECT_EQ(exe.front(), '/');
  // readlink reports EINVAL for a name that exists but is no symbolic link.
  EXPECT_EQ(read_link("adir", &exe), EINVAL);
}

}  // namespace
}  // namespace dos
