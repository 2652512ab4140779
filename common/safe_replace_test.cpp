#include "safe_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dos_error.h"
#include "dos_file.h"
#include "posix_file.h"
#include "test_support.h"

namespace dos {
namespace {

// Hidden names are kept, so a leftover such as ".NOTES.TXT." plus a suffix makes the comparison
// fail. The set makes the order in which readdir returns names irrelevant.
std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.insert(n);
  }
  ::closedir(d);
  return names;
}

// Follows symbolic links and drops the file type bits. A path that cannot be examined gives 0,
// which matches none of the modes expected here.
mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool write_text(int fd, const std::string& line) {
  TestedIo tested;
  TextFile f;
  f.write_to(fd, "TEXT");
  f.write(line + "\r\n");
  f.close();
  return io_result() == 0;
}

class SafeReplaceTest : public ::testing::Test {
 protected:
  // Relative names in the tests resolve inside this directory: a file created as dir_.path() +
  // "/NEW.TXT" is read back as "NEW.TXT".
  testing::ScopedTempDir dir_;
};

TEST_F(SafeReplaceTest, ReplacesWholeAndKeepsPermissions) {
  testing::write_file("NOTES.TXT", "old\r\n");
  ::chmod("NOTES.TXT", 0640);
  std::string seen_temp;
  ReplaceResult r = replace_file(
      "NOTES.TXT",
      [&](int temp) {
        char link[4096] = {};
        ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(temp)).c_str(), link, 4095);
        seen_temp.assign(link, n > 0 ? static_cast<std::size_t>(n) : 0);
        // The target is untouched while the new contents are written.
        return testing::read_file("NOTES.TXT") == "old\r\n" && write_text(temp, "new");
      },
      false, true);
  EXPECT_EQ(r.error, 0) << r.reason;
  EXPECT_EQ(testing::read_file("NOTES.TXT"), "new\r\n");
  EXPECT_EQ(mode_of("NOTES.TXT"), 0640u);
  // in the target's own directory: unnamed (a kill leaves nothing), or a hidden name
  EXPECT_EQ(seen_temp.rfind(dir_.path() + "/", 0), 0u) << seen_temp;
  EXPECT_TRUE(seen_temp.find("(deleted)") != std::string::npos ||
              seen_temp.rfind(dir_.path() + "/.NOTES.TXT.", 0) == 0)
      << seen_temp;
  EXPECT_EQ(entries("."), std::set<std::string>{"NOTES.TXT"});
}

TEST_F(SafeReplaceTest, NewFileGetsTheUsualMode) {
  mode_t mask = ::umask(022);
  ReplaceResult r = replace_file(
      dir_.path() + "/NEW.TXT", [](int temp) { return write_text(temp, "n"); }, false, true);
  ::umask(mask);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(testing::read_file("NEW.TXT"), "n\r\n");
  EXPECT_EQ(mode_of("NEW.TXT"), 0644u);
}

TEST_F(SafeReplaceTest, WritesThroughASymlinkToItsTarget) {
  ::mkdir("real", 0777);
  testing::write_file("real/FILES.BBS", "old");
  ::chmod("real/FILES.BBS", 0600);
  ASSERT_EQ(::symlink("real/FILES.BBS", "FILES.BBS"), 0);
  ReplaceResult r = replace_file(
      "FILES.BBS", [](int temp) { return write_text(temp, "new"); }, false, true);
  EXPECT_EQ(r.error, 0);
  struct stat st;
  ASSERT_EQ(::lstat("FILES.BBS", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(testing::read_file("real/FILES.BBS"), "new\r\n");
  EXPECT_EQ(mode_of("real/FILES.BBS"), 0600u);
  EXPECT_EQ(entries("real"), std::set<std::string>{"FILES.BBS"});
}

TEST_F(SafeReplaceTest, AFailedFillChangesNothing) {
  testing::write_file("KEEP.TXT", "precious");
  ReplaceResult r = replace_file(
      "KEEP.TXT",
      [](int temp) {
        write_text(temp, "half");
        return false;
      },
      false, true);
  EXPECT_EQ(r.error, kWriteError);
  EXPECT_EQ(testing::read_file("KEEP.TXT"), "precious");
  EXPECT_EQ(entries("."), std::set<std::string>{"KEEP.TXT"});

  // A fatal error inside the fill leaves no temporary file behind either.
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(
      replace_file(
          "KEEP.TXT", [](int) -> bool { fatal_error(101, "write KEEP.TXT"); }, false, true),
      ProgramExit);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(entries("."), std::set<std::string>{"KEEP.TXT"});
}

TEST_F(SafeReplaceTest, ReadOnlyTargetIsRefused) {
  testing::write_file("RO.TXT", "read only");
  ::chmod("RO.TXT", 0444);
  bool called = false;
  ReplaceResult r = replace_file(
      "RO.TXT", [&](int) { return called = true; }, true, true);
  EXPECT_EQ(r.error, kAccessDenied);
  EXPECT_FALSE(called);
  EXPECT_EQ(testing::read_file("RO.TXT"), "read only");
  EXPECT_EQ(replace_file(
                "nodir/X.TXT", [](int) { return true; }, false, true)
                .error,
            kPathNotFound);
}

TEST_F(SafeReplaceTest, ALongNameIsReplacedThroughAShorterTemporary) {
  const std::string name(250, 'n');  // the longest names leave no room for ".XXXXXX"
  testing::write_file(name, "old");
  ReplaceResult r = replace_file(
      name, [](int t) { return write_text(t, "new"); }, false, true);
  EXPECT_EQ(r.error, 0) << r.reason;
  EXPECT_EQ(testing::read_file(name), "new\r\n");
  EXPECT_EQ(entries("."), std::set<std::string>{name});
}

TEST_F(SafeReplaceTest, ADeviceOrAPipeIsWrittenToNeverReplaced) {
  const auto fill = [](int t) { return write_text(t, "text"); };
  struct stat st;
  // A null device of the test's own (never the system's: a fault here would replace it).
  bool have_device = ::mknod("NUL", S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (have_device) {  // a nodev mount makes the node but opens no device
    const int fd = ::open("NUL", O_WRONLY | O_CLOEXEC);
    have_device = fd >= 0;
    if (fd >= 0) ::close(fd);
  }
  if (have_device) {
    ASSERT_EQ(::symlink("NUL", "LINK"), 0);
    EXPECT_EQ(replace_file("LINK", fill, false, true).error, kAccessDenied);
    ReplaceResult r = replace_file("LINK", fill, true, true);
    EXPECT_EQ(r.error, 0) << r.reason;
    ASSERT_EQ(::lstat("NUL", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device became a file";
    EXPECT_EQ(entries("."), (std::set<std::string>{"LINK", "NUL"}));
  }
  ::unlink("LINK");
  ::unlink("NUL");

  // A pipe is refused at once, also where in-place writing is allowed: with no reader
  // an open for writing would wait for ever (a child with an alarm tries it).
  ASSERT_EQ(::mkfifo("PIPE", 0600), 0);
  for (bool in_place : {false, true}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(10);
      ::_exit(replace_file("PIPE", fill, in_place, true).error == kAccessDenied ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "in place " << in_place;
  }
  ASSERT_EQ(::lstat("PIPE", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(entries("."), std::set<std::string>{"PIPE"});
}

struct InPlaceCase {
  const char* name;
  std::size_t old_size;
  std::size_t new_size;
  rlim_t size_limit;  // RLIM_INFINITY for none
  int disk_kb;        // the files on a tmpfs of this size; 0 for the scratch directory
  int error;          // expected result
};

void PrintTo(const InPlaceCase& c, std::ostream* os) {
  *os << c.name;
}

class InPlace : public SafeReplaceTest, public ::testing::WithParamInterface<InPlaceCase> {};

// A file with a second hard link is rewritten in place: both names see the new text,
// or, when the copy of the old text or the room for the new one cannot be had (a
// file-size limit, a disk that is full), both keep the old text byte for byte and
// nothing is left beside them.
TEST_P(InPlace, AHardLinkedFileIsRewrittenWholeOrNotAtAll) {
  const InPlaceCase& c = GetParam();
  std::string where = ".";
  std::unique_ptr<testing::SmallDisk> disk;
  if (c.disk_kb > 0) {
    where = "disk";
    disk = std::make_unique<testing::SmallDisk>(where, c.disk_kb);
    if (!disk->mounted()) GTEST_SKIP() << "cannot mount a small tmpfs";
  }
  const std::string a = where + "/A.TXT";
  const std::string b = where + "/B.TXT";
  std::string old_text;
  for (std::size_t i = 0; old_text.size() < c.old_size; ++i) old_text += "old " + std::to_string(i);
  old_text.resize(c.old_size);
  const std::string new_text(c.new_size, 'n');
  testing::write_file(a, old_text);
  ::chmod(a.c_str(), 0640);
  ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
  struct stat before;
  ASSERT_EQ(::stat(a.c_str(), &before), 0);
  ReplaceResult r;
  {
    testing::FileSizeLimit limit(c.size_limit);
    r = replace_file(
        a, [&](int fd) { return write_all(fd, new_text); }, true, true);
  }
  EXPECT_EQ(r.error, c.error) << r.reason;
  const std::string& expected = c.error == 0 ? new_text : old_text;
  EXPECT_EQ(testing::read_file(a), expected);
  EXPECT_EQ(testing::read_file(b), expected);
  struct stat after;
  ASSERT_EQ(::stat(a.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_size, static_cast<off_t>(expected.size()));
  std::set<std::string> names = entries(where);
  names.erase("disk");
  EXPECT_EQ(names, (std::set<std::string>{"A.TXT", "B.TXT"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InPlace,
    ::testing::Values(InPlaceCase{"Longer", 3000, 9000, RLIM_INFINITY, 0, 0},
                      InPlaceCase{"ShorterIsCut", 9000, 100, RLIM_INFINITY, 0, 0},
                      InPlaceCase{"SizeLimitBelowTheNewLength", 3000, 9000, 5000, 0, kWriteError},
                      InPlaceCase{"SizeLimitBelowTheCopy", 9000, 100, 5000, 0, kWriteError},
                      // 64 KB: the old text and its copy take 32, the new length wants 24 more than
                      // the 32 left.
                      InPlaceCase{"FullDiskForTheNewLength", 16 * 1024, 56 * 1024, RLIM_INFINITY,
                                  64, kWriteError},
                      InPlaceCase{"FullDiskForTheCopy", 40 * 1024, 100, RLIM_INFINITY, 64,
                                  kWriteError},
                      InPlaceCase{"FitsOnASmallDisk", 16 * 1024, 24 * 1024, RLIM_INFINITY, 64, 0}),
    [](const ::testing::TestParamInfo<InPlaceCase>& info) { return info.param.name; });

// The bytes of a file, read in one go (the files here are megabytes).
std::string bytes_of(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return "(unreadable)";
  out.resize(static_cast<std::size_t>(st.st_size));
  const ssize_t n = ::pread(fd, out.data(), out.size(), 0);
  ::close(fd);
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

// The save of a hard-linked file in a child, killed `delay_us` after it starts (never
// for a negative delay); the time it ran.
std::chrono::microseconds save_in_child(const std::string& new_text, long delay_us) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    replace_file(
        "A.TXT", [&](int fd) { return write_all(fd, new_text); }, true, false);
    ::_exit(0);
  }
  if (delay_us >= 0) {
    ::usleep(static_cast<useconds_t>(delay_us));
    ::kill(child, SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

// A kill at any moment of an in-place rewrite leaves at the name the whole old or the
// whole new text, or, while the new text is being written, a whole copy of the old text
// under a visible name beside it (leftover_copies names it). No hidden file is ever
// left, and no partial copy. The kills are spread over the whole save.
TEST_F(SafeReplaceTest, AKillDuringAnInPlaceRewriteLeavesTheOldTextOrAVisibleWholeCopy) {
  std::string old_text(8 * 1024 * 1024, 'o');
  for (std::size_t i = 0; i < old_text.size(); i += 64) old_text[i] = '\n';
  const std::string new_text(12 * 1024 * 1024, 'n');
  const auto setup = [&] {
    for (const std::string& n : entries(".")) ::unlink(n.c_str());
    testing::write_file("A.TXT", old_text);
    return ::link("A.TXT", "B.TXT") == 0;
  };
  ASSERT_TRUE(setup());
  const long whole = static_cast<long>(save_in_child(new_text, -1).count());
  ASSERT_EQ(bytes_of("A.TXT"), new_text);
  EXPECT_TRUE(leftover_copies("A.TXT").empty());
  constexpr int kRounds = 60;
  int partial = 0;
  int copies = 0;
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_TRUE(setup());
    save_in_child(new_text, whole * round / kRounds);
    const std::string now = bytes_of("A.TXT");
    EXPECT_EQ(bytes_of("B.TXT"), now);
    const std::vector<std::string> left = leftover_copies("A.TXT");
    std::set<std::string> others = entries(".");
    others.erase("A.TXT");
    others.erase("B.TXT");
    EXPECT_EQ(others.size(), left.size()) << "round " << round << ": a file that is no copy";
    for (const std::string& n : others) {
      EXPECT_NE(n[0], '.') << "round " << round << ": a hidden file left: " << n;
    }
    for (const std::string& copy : left) {
      EXPECT_EQ(bytes_of(copy), old_text) << "round " << round << ": a partial copy " << copy;
    }
    copies += left.empty() ? 0 : 1;
    if (now == old_text || now == new_text) continue;
    ++partial;
    EXPECT_EQ(left.size(), 1u) << "round " << round << ": a partly written file, no copy";
  }
  RecordProperty("partly_written_rounds", partial);
  RecordProperty("rounds_with_a_copy", copies);
}

TEST_F(SafeReplaceTest, LeftoverCopiesAreTheVisibleCopiesOfThatFileOnly) {
  ::mkdir("sub", 0777);
  for (const char* name :
       {"sub/F.TXT", "sub/F.TXT.old-abc123", "sub/F.TXT.old-Zz9Zz9", "sub/F.TXT.old-ab",
        "sub/.F.TXT.old-abc123", "sub/G.TXT.old-abc123", "sub/F.TXT.old-abc1234"}) {
    testing::write_file(name, "x");
  }
  ::mkdir("sub/F.TXT.old-dirdir", 0777);
  ASSERT_EQ(::symlink("F.TXT", "sub/F.TXT.old-linkkk"), 0);
  EXPECT_EQ(leftover_copies("sub/F.TXT"),
            (std::vector<std::string>{"sub/F.TXT.old-Zz9Zz9", "sub/F.TXT.old-abc123"}));
  EXPECT_TRUE(leftover_copies("sub/G.TXT.old-abc123").empty());
  EXPECT_TRUE(leftover_copies("none/F.TXT").empty());
}

// A link at the name: replaced when it is not to be followed; followed where the
// kernel would follow it for this user; refused (5) where it would not (another
// user's link in a sticky, world-writable directory), its target untouched and
// nothing created where a dangling one points.
TEST_F(SafeReplaceTest, ALinkIsFollowedOnlyAsTheKernelWouldFollowIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a link of another user";
  set_protected_symlinks_for_tests(1);
  ::mkdir("shared", 01777);
  ::chmod("shared", 01777);
  ::mkdir("private", 0700);
  testing::write_file("private/SECRET", "root only");
  ::chmod("private/SECRET", 0600);
  const std::string secret = dir_.path() + "/private/SECRET";
  const std::string absent = dir_.path() + "/private/CREATED";
  struct Case {
    const char* link;
    std::string to;
    uid_t owner;
    bool follow;
    int error;
    const char* secret_after;  // the target's bytes afterwards; nullptr: must not exist
    bool link_stays;
  } cases[] = {
      {"shared/THEIRS", secret, 65533, true, kAccessDenied, "root only", true},
      {"shared/DANGLING", absent, 65533, true, kAccessDenied, nullptr, true},
      {"shared/MINE", secret, 0, true, 0, "new\r\n", true},
      {"shared/NOT_FOLLOWED", secret, 0, false, 0, "root only", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    testing::write_file("private/SECRET", "root only");
    ASSERT_EQ(::symlink(c.to.c_str(), c.link), 0);
    ASSERT_EQ(::lchown(c.link, c.owner, c.owner), 0);
    ReplaceResult r = replace_file(
        c.link, [](int t) { return write_text(t, "new"); }, true, c.follow);
    EXPECT_EQ(r.error, c.error) << r.reason;
    if (c.to == secret) {
      EXPECT_EQ(testing::read_file("private/SECRET"), c.secret_after);
    } else {
      EXPECT_NE(::access(absent.c_str(), F_OK), 0) << "created for the link";
    }
    struct stat st;
    ASSERT_EQ(::lstat(c.link, &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), c.link_stays);
    if (!c.link_stays) {
      EXPECT_EQ(testing::read_file(c.link), "new\r\n");
    }
    EXPECT_EQ(mode_of("private/SECRET"), 0600u);
  }
  set_protected_symlinks_for_tests(-1);
}

// In a sticky directory another user's writable file cannot be renamed over; it is
// rewritten in place (the editor's save), or refused where no in-place write is wanted.
TEST_F(SafeReplaceTest, InPlaceWhenAStickyDirectoryRefusesTheRename) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  ::mkdir("shared", 01777);
  ::chmod("shared", 01777);
  testing::write_file("shared/THEIRS.TXT", "old");
  ::chmod("shared/THEIRS.TXT", 0666);
  ASSERT_EQ(::chown("shared/THEIRS.TXT", 65533, 65533), 0);
  ::chmod(dir_.path().c_str(), 0755);
  const int code = testing::as_ordinary_user([&] {
    int failed = 0;
    ReplaceResult refused = replace_file(
        "shared/THEIRS.TXT", [](int t) { return write_text(t, "x"); }, false, true);
    if (refused.error != kAccessDenied) failed |= 4;
    if (testing::read_file("shared/THEIRS.TXT") != "old") failed |= 8;
    ReplaceResult in_place = replace_file(
        "shared/THEIRS.TXT", [](int t) { return write_text(t, "y"); }, true, true);
    if (in_place.error != 0) failed |= 16;
    if (testing::read_file("shared/THEIRS.TXT") != "y\r\n") failed |= 32;
    if (entries("shared") != std::set<std::string>{"THEIRS.TXT"}) failed |= 64;
    return failed;
  });
  if (code == testing::kNoOrdinaryUser) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(code, 0);
  struct stat st;
  ASSERT_EQ(::stat("shared/THEIRS.TXT", &st), 0);
  EXPECT_EQ(st.st_uid, 65533u) << "the file was handed to another owner";
}

// Directory permissions do not hold for root, so this runs as an ordinary user in a
// child process when the tests run as root.
TEST_F(SafeReplaceTest, InPlaceWhenTheDirectoryTakesNoNewFile) {
  ::mkdir("locked", 0777);
  testing::write_file("locked/LIST.TXT", "old");
  ::chmod("locked/LIST.TXT", 0666);
  ::chmod("locked", 0555);
  ::chmod(dir_.path().c_str(), 0755);
  const int code = testing::as_ordinary_user([&] {
    int failed = 0;
    ReplaceResult refused = replace_file(
        "locked/LIST.TXT", [](int t) { return write_text(t, "x"); }, false, true);
    if (refused.error != kAccessDenied) failed |= 4;
    if (testing::read_file("locked/LIST.TXT") != "old") failed |= 8;
    ReplaceResult in_place = replace_file(
        "locked/LIST.TXT", [](int t) { return write_text(t, "y"); }, true, true);
    if (in_place.error != 0) failed |= 16;
    if (testing::read_file("locked/LIST.TXT") != "y\r\n") failed |= 32;
    return failed;
  });
  if (code == testing::kNoOrdinaryUser) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace dos
