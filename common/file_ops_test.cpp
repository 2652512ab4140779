#include "file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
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

// One whole output through a Replacement: begin, fill, commit.
ReplaceResult replace_anew(const std::string& path, const std::function<bool(int)>& fill,
                           const ReplaceOptions& options = {}) {
  Replacement out;
  ReplaceResult begun = out.begin(path, options);
  if (!begun.ok()) return begun;
  if (!fill(out.fd())) {
    const int err = errno;
    out.abandon();
    return replace_failure(err, kWriteError);
  }
  return out.commit();
}

ReplaceOptions user_named() {
  ReplaceOptions options;
  options.policy = ReplacePolicy::kUserNamed;
  return options;
}

// A null device of the test's own (never the system's: a fault here would replace
// it); false where none can be made or opened.
bool make_own_null(const char* name) {
  if (::mknod(name, S_IFCHR | 0666, makedev(1, 3)) != 0) return false;
  const int probe = ::open(name, O_WRONLY | O_CLOEXEC);
  if (probe < 0) return false;
  ::close(probe);
  return true;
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
    {
      ReplaceResult r = replace_anew("OUT", write_new);
      EXPECT_EQ(r.error, 0) << r.reason;
      struct stat st;
      ASSERT_EQ(::lstat("OUT", &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_nlink, 1u);
      EXPECT_EQ(testing::read_file("OUT"), "new");
    }
    EXPECT_NE(::access("created-by-us", F_OK), 0) << "a dangling link's target was created";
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

TEST_F(FileOpsTest, ADeviceIsWrittenOnlyWhenAskedAndNeverReplaced) {
  if (!make_own_null("NUL")) GTEST_SKIP() << "no device of our own here";
  EXPECT_EQ(replace_anew("NUL", write_new).error, kAccessDenied);
  ReplaceOptions options;
  options.write_devices = true;
  EXPECT_EQ(replace_anew("NUL", write_new, options).error, 0);
  struct stat st;
  ASSERT_EQ(::lstat("NUL", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(entries("."), std::set<std::string>{"NUL"});
}

// What a name the user gave leads to decides: a device or an open descriptor is
// written through and stays as it was; an ordinary file or a link to one is replaced.
TEST_F(FileOpsTest, AUserNamedDeviceOrDescriptorIsWrittenThrough) {
  if (!make_own_null("NUL")) GTEST_SKIP() << "no device of our own here";
  ASSERT_EQ(::symlink("NUL", "to-null"), 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const int file_fd = ::open("behind-fd", O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file_fd, 0);
  ASSERT_TRUE(write_all(file_fd, "old and longer"));
  const std::string pipe_link = "/proc/self/fd/" + std::to_string(pipe_fds[1]);
  const std::string file_link = "/dev/fd/" + std::to_string(file_fd);
  ASSERT_EQ(::symlink(pipe_link.c_str(), "to-pipe"), 0);
  testing::write_file("victim", "victim's bytes");
  ASSERT_EQ(::symlink("victim", "to-file"), 0);
  struct Case {
    std::string name;
    bool through;  // written through; else replaced by a new file
  } cases[] = {
      {"NUL", true},     {"to-null", true}, {pipe_link, true},
      {"to-pipe", true}, {file_link, true}, {"to-file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat before {};
    ASSERT_EQ(::lstat(c.name.c_str(), &before), 0);
    Replacement out;
    ReplaceResult r = out.begin(c.name, user_named());
    ASSERT_EQ(r.error, 0) << r.reason;
    EXPECT_EQ(out.writes_through(), c.through);
    ASSERT_TRUE(write_all(out.fd(), "new"));
    r = out.commit();
    EXPECT_EQ(r.error, 0) << r.reason;
    struct stat after {};
    ASSERT_EQ(::lstat(c.name.c_str(), &after), 0);
    if (c.through) {
      EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "what stood there stays";
    } else {
      EXPECT_TRUE(S_ISREG(after.st_mode));
      EXPECT_EQ(testing::read_file(c.name), "new");
    }
  }
  char got[16] = {};
  EXPECT_EQ(::read(pipe_fds[0], got, sizeof got), 6);  // twice "new"
  EXPECT_EQ(std::string(got, 6), "newnew");
  // An ordinary file behind a descriptor gets the new text only, as `>` gives it.
  EXPECT_EQ(testing::read_file("behind-fd"), "new");
  EXPECT_EQ(testing::read_file("victim"), "victim's bytes");
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  ::close(file_fd);
}

TEST_F(FileOpsTest, AProgramsOwnNameReplacesALinkToADeviceOrDescriptor) {
  if (!make_own_null("NUL")) GTEST_SKIP() << "no device of our own here";
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const std::string pipe_link = "/proc/self/fd/" + std::to_string(pipe_fds[1]);
  ASSERT_EQ(::symlink("NUL", "FILE_ID.DIZ"), 0);
  ASSERT_EQ(::symlink(pipe_link.c_str(), "FILES.TOP"), 0);
  for (const char* name : {"FILE_ID.DIZ", "FILES.TOP"}) {
    ReplaceOptions options;
    options.write_devices = true;  // a device at the name itself only
    ReplaceResult r = replace_anew(name, write_new, options);
    EXPECT_EQ(r.error, 0) << name << ": " << r.reason;
    struct stat st;
    ASSERT_EQ(::lstat(name, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(testing::read_file(name), "new") << name;
  }
  struct stat null_st;
  ASSERT_EQ(::lstat("NUL", &null_st), 0);
  EXPECT_TRUE(S_ISCHR(null_st.st_mode));
  ::close(pipe_fds[1]);
  char got[4];
  EXPECT_EQ(::read(pipe_fds[0], got, sizeof got), 0) << "nothing went into the pipe";
  ::close(pipe_fds[0]);
}

// A name that leads to a descriptor that is not open is no place for a new file: the
// link stays, and nothing is made beside it.
TEST_F(FileOpsTest, AUserNamedDescriptorThatIsNotOpenFailsAndReplacesNothing) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  ::close(fds[1]);  // a number that is free now
  const std::string closed = "/proc/self/fd/" + std::to_string(fds[1]);
  ASSERT_EQ(::symlink(closed.c_str(), "to-closed"), 0);
  for (const std::string& name : {closed, std::string("to-closed")}) {
    Replacement out;
    ReplaceResult r = out.begin(name, user_named());
    EXPECT_EQ(r.error, kFileNotOpen) << name << ": " << r.reason;
  }
  struct stat st;
  ASSERT_EQ(::lstat("to-closed", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(entries("."), std::set<std::string>{"to-closed"});
}

TEST_F(FileOpsTest, AUserNamedFifoIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo("fifo", 0666), 0);
  ASSERT_EQ(::symlink("fifo", "to-fifo"), 0);
  for (const char* name : {"fifo", "to-fifo"}) {
    const auto start = std::chrono::steady_clock::now();
    Replacement out;
    ReplaceResult r = out.begin(name, user_named());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    if (std::string(name) == "fifo") {
      EXPECT_EQ(r.error, kAccessDenied) << name;
    }
  }
  struct stat st;
  ASSERT_EQ(::lstat("fifo", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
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
