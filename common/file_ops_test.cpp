/*
 * Tests the file operations against real links, FIFOs, directories and devices made in a scratch
 * directory. Each test plants what stands at a name, runs an operation on it, and then checks the
 * DOS code as well as what is left on disk. Names are relative and some tests compare the whole
 * listing of ".", so a test needs an empty current directory of its own.
 */
#include "file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "dos_error.h"
#include "test_support.h"

namespace dos {
namespace {

// Hidden names are listed too, so a leftover temporary such as ".LIST.XXXXXX" would show up. The
// set makes the order of the directory irrelevant.
std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

class FileOpsTest : public ::testing::Test {
 protected:
  testing::ScopedTempDir dir_;
};

// A fill that succeeds; its result of write_all is what replace_anew expects back.
bool write_new(int fd) {
  return write_all(fd, "new");
}

// What stands at each output name before the run, and what must hold afterwards.
struct Planted {
  const char* what;
  // The functions return void because a failing ASSERT_ macro leaves its function with a plain
  // return.
  void (*plant)();
};

void plant_symlink() {
  testing::write_file("victim", "victim's bytes");
  ASSERT_EQ(::symlink("victim", "OUT"), 0);
}
void plant_dangling() {
  ASSERT_EQ(::symlink("created-by-us", "OUT"), 0);
}
void plant_hardlink() {
  testing::write_file("victim", "victim's bytes");
  ASSERT_EQ(::link("victim", "OUT"), 0);
}

TEST_F(FileOpsTest, ReplaceAnewReplacesALinkAndNeverTouchesItsTarget) {
  const Planted cases[] = {
      {"symbolic link", plant_symlink},
      {"dangling link", plant_dangling},
      {"hard link", plant_hardlink},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant();
    for (bool publish_first : {false, true}) {
      ReplaceOptions options;
      options.publish_first = publish_first;
      ReplaceResult r = replace_anew("OUT", write_new, options);
      EXPECT_EQ(r.error, 0) << r.reason;
      struct stat st;
      ASSERT_EQ(::lstat("OUT", &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      // For the hard link case, a count of 1 shows that OUT is a new file and no longer shares one
      // with "victim".
      EXPECT_EQ(st.st_nlink, 1u);
      EXPECT_EQ(testing::read_file("OUT"), "new");
    }
    EXPECT_NE(::access("created-by-us", F_OK), 0) << "a dangling link's target was created";
    // The dangling case plants no "victim", so its bytes are compared only where it exists.
    if (::access("victim", F_OK) == 0) {
      EXPECT_EQ(testing::read_file("victim"), "victim's bytes");
    }
    ::unlink("OUT");
    ::unlink("victim");
  }
}

TEST_F(FileOpsTest, ReplaceAnewKeepsTheModeAndLeavesNoTemporary) {
  testing::write_file("LIST", "old");
  ::chmod("LIST", 0604);
  EXPECT_EQ(replace_anew("LIST", write_new).error, 0);
  EXPECT_EQ(testing::read_file("LIST"), "new");
  struct stat st;
  ASSERT_EQ(::stat("LIST", &st), 0);
  // 0604 is an unusual mode on purpose of telling: a fresh file under the common umask 022 would
  // have 0644, so 0604 shows that the old bits were carried over.
  EXPECT_EQ(st.st_mode & 0777, 0604u);

  // A failed fill leaves the old file and no temporary.
  ReplaceResult r = replace_anew("LIST", [](int fd) {
    write_all(fd, "half");
    // replace_anew reads errno when the fill returns false, so it has to be set last, after
    // write_all.
    errno = ENOSPC;
    return false;
  });
  EXPECT_EQ(r.error, kWriteError);
  EXPECT_EQ(testing::read_file("LIST"), "new");
  // Equality with the single name checks two things at once: LIST is still there and the temporary
  // of the failed run is gone.
  EXPECT_EQ(entries("."), std::set<std::string>{"LIST"});
}

TEST_F(FileOpsTest, ReplaceAnewRefusals) {
  ::mkdir("adir", 0777);
  ASSERT_EQ(::mkfifo("fifo", 0666), 0);
  testing::write_file("ro", "keep");
  ::chmod("ro", 0444);
  struct Case {
    const char* name;
    int error;
  } cases[] = {{"adir", kAccessDenied},
               {"fifo", kAccessDenied},
               {"ro", kAccessDenied},
               {"nodir/x", kPathNotFound}};
  for (const Case& c : cases) {
    bool called = false;
    // The assignment both records the call and returns true. The refusals come from begin, before
    // any fill runs, so `called` must stay false.
    ReplaceResult r = replace_anew(c.name, [&](int) { return called = true; });
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_FALSE(called) << c.name;
  }
  EXPECT_EQ(testing::read_file("ro"), "keep");
}

TEST_F(FileOpsTest, ReplaceAnewPublishedFirstLeavesWhatWasWritten) {
  testing::write_file("DIZ", "old description");
  ReplaceOptions options;
  options.publish_first = true;
  ReplaceResult r = replace_anew(
      "DIZ",
      [](int fd) {
        // The name already holds the new, empty file while it is written.
        bool empty_at_name = testing::read_file("DIZ").empty();
        // What the fill saw at the name is written into the file itself, so the one check for
        // "part" below proves both that the name was already empty and that the partial text
        // stayed.
        write_all(fd, empty_at_name ? "part" : "wrong");
        errno = ENOSPC;
        return false;
      },
      options);
  EXPECT_EQ(r.error, kWriteError);
  EXPECT_EQ(testing::read_file("DIZ"), "part");
}

TEST_F(FileOpsTest, ADeviceIsWrittenOnlyWhenAskedAndNeverReplaced) {
  // A null device of the test's own (never the system's: a fault here would replace it).
  if (::mknod("NUL", S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "no mknod here";
  // mknod can succeed on a mount that forbids opening devices, so a trial open decides whether the
  // test can run at all.
  const int probe = ::open("NUL", O_WRONLY | O_CLOEXEC);
  if (probe < 0) GTEST_SKIP() << "a nodev mount";
  ::close(probe);
  // With default options write_devices is false, so the same name is first refused and then, with
  // the option set, written.
  EXPECT_EQ(replace_anew("NUL", write_new).error, kAccessDenied);
  ReplaceOptions options;
  options.write_devices = true;
  EXPECT_EQ(replace_anew("NUL", write_new, options).error, 0);
  struct stat st;
  ASSERT_EQ(::lstat("NUL", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  // A device is opened directly, so no temporary may appear beside it either.
  EXPECT_EQ(entries("."), std::set<std::string>{"NUL"});
}

TEST_F(FileOpsTest, CreateExclusiveTakesOnlyAFreeName) {
  FileResult made = create_exclusive("NEW.BAT", 0600);
  ASSERT_TRUE(made.ok());
  ::close(made.fd);
  testing::write_file("victim", "victim's bytes");
  ASSERT_EQ(::symlink("victim", "LINK"), 0);
  ASSERT_EQ(::symlink("nowhere", "DANGLING"), 0);
  // Three ways for a name to be taken: an ordinary file, a link to a file and a link to nothing.
  // All must give the same code.
  for (const char* taken : {"NEW.BAT", "LINK", "DANGLING"}) {
    FileResult r = create_exclusive(taken);
    EXPECT_FALSE(r.ok()) << taken;
    EXPECT_EQ(r.error, kAccessDenied) << taken;
  }
  EXPECT_EQ(testing::read_file("victim"), "victim's bytes");
  // An open that followed the dangling link would have created "nowhere".
  EXPECT_NE(::access("nowhere", F_OK), 0);
  EXPECT_EQ(create_exclusive("nodir/x").error, kPathNotFound);
}

TEST_F(FileOpsTest, OpenInputRefusesAFifoAtOnce) {
  ASSERT_EQ(::mkfifo("fifo", 0666), 0);
  ::mkdir("adir", 0777);
  testing::write_file("plain", "x");
  // A steady clock is used because it does not jump when the system time is set.
  const auto start = std::chrono::steady_clock::now();
  FileResult fifo = open_input("fifo");
  // No writer ever comes: a blocking open would never return.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(fifo.error, kAccessDenied);
  EXPECT_EQ(open_input("adir").error, kAccessDenied);
  // The next two differ only in what is missing, the file or its directory, and must give
  // different codes though open reports ENOENT for both.
  EXPECT_EQ(open_input("none").error, kFileNotFound);
  EXPECT_EQ(open_input("nodir/none").error, kPathNotFound);
  FileResult plain = open_input("plain");
  ASSERT_TRUE(plain.ok());
  // The descriptor reads normally (no longer non-blocking) and is read-only.
  EXPECT_EQ(::fcntl(plain.fd, F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_RDONLY);
  ::close(plain.fd);
}

TEST_F(FileOpsTest, ReadOnlyAndUpperCase) {
  testing::write_file("rw", "");
  testing::write_file("ro", "");
  ::chmod("ro", 0444);
  struct stat st;
  ASSERT_EQ(::stat("ro", &st), 0);
  EXPECT_TRUE(is_read_only(st));
  EXPECT_TRUE(is_read_only_path("ro"));  // also for root
  EXPECT_FALSE(is_read_only_path("rw"));
  EXPECT_FALSE(is_read_only_path("none"));
  // Checks the edges of the range: "z" is the last letter changed, "{" follows it directly in
  // ASCII and stays, and so does the byte 0x84 above ASCII.
  EXPECT_EQ(ascii_upper("files.bbs \x84z{"), "FILES.BBS \x84Z{");
}

}  // namespace
}  // namespace dos
