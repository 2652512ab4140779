/*
 * Tests, on real files and directories, how a change of the list is noticed, how the directory
 * lock is taken and waited for, and how the wait is read from the environment. The change and
 * environment tests run tables of cases. The lock tests play the other run with a descriptor of
 * their own in the same process, which works because flock locks belong to the open file, not to
 * the process.
 */
#include "area_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "dos_error.h"
#include "test_support.h"

namespace toplist {
namespace {

using dos::testing::read_file;
using dos::testing::ScopedTempDir;
using dos::testing::write_file;

dos::FileIdentity identity(const char* name) {
  struct stat st;
  EXPECT_EQ(::stat(name, &st), 0);
  return dos::identity_of(st);
}

// Each row gets a directory of its own, so a removed or renamed list does not reach the next one.
TEST(ListChanged, SeesEveryChangeOfTheListsState) {
  struct Case {
    const char* what;
    void (*change)();
    bool changed;
  };
  const Case cases[] = {
      {"nothing", [] {}, false},
      {"read only", [] { read_file("FILES.BBS"); }, false},
      {"a line appended",
       [] {
         const int fd = ::open("FILES.BBS", O_WRONLY | O_APPEND);
         ASSERT_EQ(::write(fd, "B\r\n", 3), 3);
         ::close(fd);
       },
       true},
      {"a byte rewritten, the modification time set back",
       [] {
         struct stat st;
         ASSERT_EQ(::stat("FILES.BBS", &st), 0);
         const int fd = ::open("FILES.BBS", O_WRONLY);
         // "A.ZIP" becomes "X.ZIP": the size, the inode and, after futimens, the modification time
         // are as before. The change time still moves, and futimens cannot set that back.
         ASSERT_EQ(::pwrite(fd, "X", 1, 0), 1);
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::futimens(fd, times), 0);
         ::close(fd);
       },
       true},
      {"the permissions", [] { ASSERT_EQ(::chmod("FILES.BBS", 0600), 0); }, true},
      {"the same bytes renamed over it",
       [] {
         ::link("FILES.BBS", "SAME.BBS");  // keeps the old inode's number taken
         write_file("COPY.BBS", read_file("FILES.BBS"));
         ASSERT_EQ(::rename("COPY.BBS", "FILES.BBS"), 0);
       },
       true},
      {"removed", [] { ASSERT_EQ(::unlink("FILES.BBS"), 0); }, true},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    write_file("FILES.BBS", "A.ZIP        [01] a\r\n");
    const dos::FileIdentity read = identity("FILES.BBS");
    c.change();
    EXPECT_EQ(list_changed(dir.path() + "/FILES.BBS", read), c.changed) << c.what;
  }
}

TEST(AreaLock, HoldsTheDirectoryForOneRunAtATime) {
  ScopedTempDir dir;
  // Another run's view: its own descriptor of the same directory.
  const int other = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  {
    // The inner scope ends the lock's life before the last flock below, which must then succeed.
    const AreaLock lock(".", kLockWaitMs);
    EXPECT_TRUE(lock.taken());
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    // No lock file: the directory stays empty.
    EXPECT_TRUE(std::filesystem::is_empty("."));
  }
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
}

TEST(AreaLock, ASecondRunWaitsForTheFirst) {
  ScopedTempDir dir;
  const int other = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  // The other run lets go after a while; this one has the lock then, not before.
  std::atomic<bool> released{false};
  std::thread first([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Set before the close that frees the lock: the other way round, the waiting side could have
    // the lock and still read false.
    released = true;
    ::close(other);
  });
  {
    const AreaLock lock(".", 5000);
    EXPECT_TRUE(lock.taken());
    EXPECT_TRUE(released);
  }
  first.join();
}

TEST(AreaLock, ARunThatCannotGetItWithinTheWaitGoesWithoutIt) {
  ScopedTempDir dir;
  ASSERT_EQ(::mkdir("AREA", 0755), 0);
  const int other = ::open("AREA", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  // With 0 the lock gives up at once; 200 must be waited out in full. The five-second bound is
  // wide so that a slow machine does not fail the test.
  for (int wait_ms : {0, 200}) {
    const auto start = std::chrono::steady_clock::now();
    {
      const AreaLock lock("AREA", wait_ms);
      EXPECT_FALSE(lock.taken()) << wait_ms;
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(wait_ms));
    EXPECT_LT(waited, std::chrono::seconds(5));
  }
  // Not taken, it is not held either: the other program still has it.
  EXPECT_EQ(::flock(other, LOCK_UN), 0);
  ::close(other);
}

TEST(LockWait, ComesFromTheEnvironmentInSeconds) {
  struct Case {
    const char* value;  // nullptr: unset
    int want_ms;
  };
  // Whole seconds become milliseconds, so "3" gives 3000. A minus sign, a unit or a fraction falls
  // back to the default, and so does 99999999, whose 99,999,999,000 ms would not fit a 32-bit int.
  const Case cases[] = {
      {nullptr, kLockWaitMs},
      {"", kLockWaitMs},
      {"0", 0},
      {"3", 3000},
      {"120", 120000},
      {"-1", kLockWaitMs},
      {"2s", kLockWaitMs},
      {"1.5", kLockWaitMs},
      {"99999999", kLockWaitMs},
  };
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      ::unsetenv("TOPLIST_LOCK_WAIT");
    } else {
      ::setenv("TOPLIST_LOCK_WAIT", c.value, 1);
    }
    EXPECT_EQ(lock_wait_ms(), c.want_ms) << (c.value ? c.value : "unset");
  }
  ::unsetenv("TOPLIST_LOCK_WAIT");
}

}  // namespace
}  // namespace toplist
