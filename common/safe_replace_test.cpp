/*
 * Runs replace_file and commit_replacement on real files in a scratch directory and checks the
 * error code, the contents, the permissions and the names left behind. A fill callback stands for
 * the caller: it gets the temporary file's descriptor, or the target's own when the write is in
 * place. The ordinary replacements come first, then refusals and failed fills, then targets that
 * can only be rewritten in place. The tests under other permissions do their work through
 * as_ordinary_user, because root would pass the checks they depend on.
 */
#include "safe_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "dos_error.h"
#include "dos_file.h"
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

// The line gets a CR LF ending, so "new" reads back as "new\r\n". The result is asked for after
// the close, so an error that shows up only there counts too.
bool write_text(int fd, const std::string& line) {
  TestedIo tested;
  TextFile f;
  f.write_to(fd, "TEXT");
  f.write_line(line);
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
        // The callback gets only a descriptor, so the temporary file's path is read from its /proc
        // link. readlink adds no terminating zero, hence the explicit length; a failure leaves
        // seen_temp empty and the prefix check below fails.
        char link[4096] = {};
        ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(temp)).c_str(), link, 4095);
        seen_temp.assign(link, n > 0 ? static_cast<std::size_t>(n) : 0);
        // The target is untouched while the new contents are written.
        return testing::read_file("NOTES.TXT") == "old\r\n" && write_text(temp, "new");
      },
      false);
  EXPECT_EQ(r.error, 0) << r.reason;
  EXPECT_EQ(testing::read_file("NOTES.TXT"), "new\r\n");
  EXPECT_EQ(mode_of("NOTES.TXT"), 0640u);
  // in the target's own directory
  EXPECT_EQ(seen_temp.rfind(dir_.path() + "/.NOTES.TXT.", 0), 0u) << seen_temp;
  EXPECT_EQ(entries("."), std::set<std::string>{"NOTES.TXT"});
}

TEST_F(SafeReplaceTest, NewFileGetsTheUsualMode) {
  // Fixes the mask so that the result does not depend on who runs the tests: 0666 less 022 gives
  // the 0644 expected below.
  mode_t mask = ::umask(022);
  ReplaceResult r = replace_file(
      dir_.path() + "/NEW.TXT", [](int temp) { return write_text(temp, "n"); }, false);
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
      "FILES.BBS", [](int temp) { return write_text(temp, "new"); }, false);
  EXPECT_EQ(r.error, 0);
  struct stat st;
  // lstat looks at the link itself; stat would follow it and could not tell whether a plain file
  // had taken its place.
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
        // Some text is written before the failure is reported, so the test shows that partial
        // contents are dropped too.
        write_text(temp, "half");
        return false;
      },
      false);
  EXPECT_EQ(r.error, kWriteError);
  EXPECT_EQ(testing::read_file("KEEP.TXT"), "precious");
  EXPECT_EQ(entries("."), std::set<std::string>{"KEEP.TXT"});

  // A fatal error inside the fill leaves no temporary file behind either.
  ::testing::internal::CaptureStderr();
  // The exception travels out through replace_file, so the temporary file has to be removed during
  // unwinding, not only on the ordinary return path.
  EXPECT_THROW(replace_file(
                   "KEEP.TXT", [](int) -> bool { fatal_error(101, "write KEEP.TXT"); }, false),
               ProgramExit);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(entries("."), std::set<std::string>{"KEEP.TXT"});
}

TEST_F(SafeReplaceTest, ReadOnlyTargetIsRefused) {
  testing::write_file("RO.TXT", "read only");
  ::chmod("RO.TXT", 0444);
  // Shows that the refusal comes before fill runs, even with in-place writing allowed. Root could
  // open a 0444 file for writing, so under root the refusal cannot rest on a failed open.
  bool called = false;
  ReplaceResult r = replace_file(
      "RO.TXT", [&](int) { return called = true; }, true);
  EXPECT_EQ(r.error, kAccessDenied);
  EXPECT_FALSE(called);
  EXPECT_EQ(testing::read_file("RO.TXT"), "read only");
  EXPECT_EQ(replace_file(
                "nodir/X.TXT", [](int) { return true; }, false)
                .error,
            kPathNotFound);
}

TEST_F(SafeReplaceTest, CommitReplacementKeepsModeAndRefusesAReadOnlyList) {
  testing::write_file("FILES.BBS", "old");
  ::chmod("FILES.BBS", 0604);
  testing::write_file("FILES.TMP", "new");
  ReplaceResult r = commit_replacement("FILES.TMP", "FILES.BBS");
  EXPECT_EQ(r.error, 0) << r.reason;
  EXPECT_EQ(testing::read_file("FILES.BBS"), "new");
  EXPECT_EQ(mode_of("FILES.BBS"), 0604u);
  EXPECT_EQ(entries("."), std::set<std::string>{"FILES.BBS"});

  ::chmod("FILES.BBS", 0444);
  // A refused commit must leave both files as they were: the old list stays in force and the new
  // contents remain in FILES.TMP.
  testing::write_file("FILES.TMP", "newer");
  r = commit_replacement("FILES.TMP", "FILES.BBS");
  EXPECT_EQ(r.error, kAccessDenied);
  EXPECT_EQ(testing::read_file("FILES.BBS"), "new");
  EXPECT_EQ(testing::read_file("FILES.TMP"), "newer");

  EXPECT_EQ(commit_replacement("NONE.TMP", "OTHER.BBS").error, kFileNotFound);
}

TEST_F(SafeReplaceTest, ALongNameIsReplacedThroughAShorterTemporary) {
  // A leading dot, 250 characters and a seven-character suffix make 258, over the usual limit of
  // 255 bytes for a name.
  const std::string name(250, 'n');  // the longest names leave no room for ".XXXXXX"
  testing::write_file(name, "old");
  ReplaceResult r = replace_file(
      name, [](int t) { return write_text(t, "new"); }, false);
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
    // Making a device node needs privileges and opening it needs a suitable mount. Without either,
    // the device half is skipped and the pipe half still runs.
    const int fd = ::open("NUL", O_WRONLY | O_CLOEXEC);
    have_device = fd >= 0;
    if (fd >= 0) ::close(fd);
  }
  if (have_device) {
    ASSERT_EQ(::symlink("NUL", "LINK"), 0);
    EXPECT_EQ(replace_file("LINK", fill, false).error, kAccessDenied);
    ReplaceResult r = replace_file("LINK", fill, true);
    EXPECT_EQ(r.error, 0) << r.reason;
    ASSERT_EQ(::lstat("NUL", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device became a file";
    EXPECT_EQ(entries("."), (std::set<std::string>{"LINK", "NUL"}));
  }
  ::unlink("LINK");
  ::unlink("NUL");

  ReplaceResult r;
  ASSERT_EQ(::mkfifo("PIPE", 0600), 0);
  // No reader exists yet, so the refusal must come without a blocking open for writing, which
  // would wait for ever.
  EXPECT_EQ(replace_file("PIPE", fill, false).error, kAccessDenied);
  // Opening a pipe waits for the other end, so the reader has to be a second process. It leaves
  // through _exit, so it does not run the parent's fixture cleanup.
  pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    ::alarm(10);  // a pipe replaced by a file would leave this reader waiting for ever
    const std::string got = testing::read_file("PIPE");
    ::_exit(got == "through\r\n" ? 0 : 1);
  }
  r = replace_file(
      "PIPE", [](int t) { return write_text(t, "through"); }, true);
  EXPECT_EQ(r.error, 0) << r.reason;
  int status = 0;
  ASSERT_EQ(::waitpid(reader, &status, 0), reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader did not get the text";
  ASSERT_EQ(::lstat("PIPE", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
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
    // Each failed check sets its own bit, so the code tells which ones failed: 20 means 4 and 16,
    // the wrong error codes of both calls.
    int failed = 0;
    ReplaceResult refused = replace_file(
        "shared/THEIRS.TXT", [](int t) { return write_text(t, "x"); }, false);
    if (refused.error != kAccessDenied) failed |= 4;
    if (testing::read_file("shared/THEIRS.TXT") != "old") failed |= 8;
    ReplaceResult in_place = replace_file(
        "shared/THEIRS.TXT", [](int t) { return write_text(t, "y"); }, true);
    if (in_place.error != 0) failed |= 16;
    if (testing::read_file("shared/THEIRS.TXT") != "y\r\n") failed |= 32;
    // Here the temporary file can be created and only the rename fails, so it must be removed
    // afterwards.
    if (entries("shared") != std::set<std::string>{"THEIRS.TXT"}) failed |= 64;
    return failed;
  });
  if (code == testing::kNoOrdinaryUser) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(code, 0);
  struct stat st;
  ASSERT_EQ(::stat("shared/THEIRS.TXT", &st), 0);
  // A renamed file would belong to the user who created it; the unchanged owner proves that the
  // original file was rewritten.
  EXPECT_EQ(st.st_uid, 65533u) << "the file was handed to another owner";
}

// Directory permissions do not hold for root, so this runs as an ordinary user in a
// child process when the tests run as root.
TEST_F(SafeReplaceTest, InPlaceWhenTheDirectoryTakesNoNewFile) {
  ::mkdir("locked", 0777);
  // The file has to exist before the directory loses its write permission. After that no temporary
  // file can be created beside it, though the file itself stays writable.
  testing::write_file("locked/LIST.TXT", "old");
  ::chmod("locked/LIST.TXT", 0666);
  ::chmod("locked", 0555);
  ::chmod(dir_.path().c_str(), 0755);
  const int code = testing::as_ordinary_user([&] {
    int failed = 0;
    ReplaceResult refused = replace_file(
        "locked/LIST.TXT", [](int t) { return write_text(t, "x"); }, false);
    if (refused.error != kAccessDenied) failed |= 4;
    if (testing::read_file("locked/LIST.TXT") != "old") failed |= 8;
    ReplaceResult in_place = replace_file(
        "locked/LIST.TXT", [](int t) { return write_text(t, "y"); }, true);
    if (in_place.error != 0) failed |= 16;
    if (testing::read_file("locked/LIST.TXT") != "y\r\n") failed |= 32;
    return failed;
  });
  if (code == testing::kNoOrdinaryUser) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace dos
