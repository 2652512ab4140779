#include "description_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "describe_test_support.h"
#include "dos_file.h"
#include "test_support.h"

namespace describe {
namespace {

using dos::testing::read_file;
using dos::testing::ScopedTempDir;
using dos::testing::write_file;
using testing::exit_code_of;

class Description : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file("IN.MOD", "input");
    input_.open_read("IN.MOD", 1);
  }
  // Creates `name`, writes `text` and closes; the exit code.
  int describe_into(const std::string& name, const std::string& text) {
    return exit_code_of([&] {
      DescriptionFile out;
      out.create(name, input_.host_path());
      out.write(text.substr(0, text.size() / 2));
      for (char c : text.substr(text.size() / 2)) out.write_byte(c);
      out.close();
    });
  }
  ScopedTempDir dir_;
  dos::RecordFile input_;
};

TEST_F(Description, ReplacesLongerShorterAndMissingFilesExactly) {
  for (const std::string& old : {std::string(), std::string("x"), std::string(5000, 'o')}) {
    if (!old.empty()) write_file("FILE_ID.DIZ", old);
    ASSERT_EQ(describe_into("FILE_ID.DIZ", "[00] MOD: new"), 0);
    EXPECT_EQ(read_file("FILE_ID.DIZ"), "[00] MOD: new");
  }
  // Beyond the buffer, and a NUL-free run of every other byte value.
  std::string big(200000, 'b');
  for (int c = 1; c < 256; ++c) big[static_cast<std::size_t>(c)] = static_cast<char>(c);
  ASSERT_EQ(describe_into("FILE_ID.DIZ", big), 0);
  EXPECT_EQ(read_file("FILE_ID.DIZ"), big);
  ASSERT_EQ(describe_into("FILE_ID.DIZ", ""), 0);
  EXPECT_EQ(read_file("FILE_ID.DIZ"), "");
}

TEST_F(Description, FoundCaseInsensitivelyAndCreatedAsSpelt) {
  write_file("Old.Diz", "old contents");
  ASSERT_EQ(describe_into("OLD.DIZ", "new"), 0);
  EXPECT_EQ(read_file("Old.Diz"), "new");
  ASSERT_EQ(describe_into("Fresh.diz", "made"), 0);
  EXPECT_EQ(read_file("Fresh.diz"), "made");
}

// A character device node of our own in the scratch directory (the system's device
// files are never a test's target); false where nodes cannot be made or opened.
bool make_device(const char* name, unsigned minor) {
  if (::mknod(name, S_IFCHR | 0666, makedev(1, minor)) != 0) return false;
  const int fd = ::open(name, O_WRONLY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool is_char_device(const char* name) {
  struct stat st {};
  return ::lstat(name, &st) == 0 && S_ISCHR(st.st_mode);
}

TEST_F(Description, DeviceIsWrittenInPlaceNeverReplaced) {
  if (!make_device("NULL.DEV", 3)) GTEST_SKIP() << "cannot make a device node here";
  EXPECT_EQ(describe_into("NULL.DEV", "gone"), 0);
  EXPECT_TRUE(is_char_device("NULL.DEV"));
}

// What stands at the name before the run; the other file it reaches is the victim.
enum class Planted { kSymlink, kDangling, kHardLink };

// Plants `kind` at FILE_ID.DIZ; the victim holds `victim_text` (absent when dangling).
void plant(Planted kind, const std::string& victim_text) {
  if (kind != Planted::kDangling) {
    write_file("VICTIM.TXT", victim_text);
    ASSERT_EQ(::chmod("VICTIM.TXT", 0600), 0);
  }
  if (kind == Planted::kHardLink) {
    ASSERT_EQ(::link("VICTIM.TXT", "FILE_ID.DIZ"), 0);
  } else {
    ASSERT_EQ(::symlink(kind == Planted::kSymlink ? "VICTIM.TXT" : "ABSENT.TXT", "FILE_ID.DIZ"), 0);
  }
}

// The name holds a file of its own (no link, one name) with `text`; the victim is as it
// was and a dangling link's target was never made.
void expect_own_file_and_victim_untouched(Planted kind, const std::string& text,
                                          const std::string& victim_text) {
  struct stat st {};
  ASSERT_EQ(::lstat("FILE_ID.DIZ", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(read_file("FILE_ID.DIZ"), text);
  if (kind == Planted::kDangling) {
    EXPECT_NE(::access("ABSENT.TXT", F_OK), 0);
  } else {
    EXPECT_EQ(read_file("VICTIM.TXT"), victim_text);
  }
}

constexpr Planted kPlantedKinds[] = {Planted::kSymlink, Planted::kDangling, Planted::kHardLink};

TEST_F(Description, LinkAtTheNameIsReplacedItsTargetNeverWritten) {
  for (const Planted kind : kPlantedKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::string victim = "another user's data\r\n";
    plant(kind, victim);
    ASSERT_EQ(describe_into("FILE_ID.DIZ", "[00] MOD: new"), 0);
    expect_own_file_and_victim_untouched(kind, "[00] MOD: new", victim);
    ::unlink("FILE_ID.DIZ");
    ::unlink("VICTIM.TXT");
  }
}

// A reader stops with a fatal error after `written` went to the description file.
int stop_after(const std::string& written, const dos::RecordFile& input) {
  return exit_code_of([&] {
    DescriptionFile out;
    out.create("FILE_ID.DIZ", input.host_path());
    out.write(written);
    dos::end_program(100);
  });
}

TEST_F(Description, TakesTheNameOnlyWhenCompleteAndAStopLeavesTheOldOne) {
  // While the reader writes, the name keeps the old description; the new one takes its
  // place at the close, whole.
  write_file("FILE_ID.DIZ", "old description");
  {
    DescriptionFile out;
    out.create("FILE_ID.DIZ", input_.host_path());
    out.write("[00] MOD: ");
    EXPECT_EQ(read_file("FILE_ID.DIZ"), "old description");
    out.close();
  }
  EXPECT_EQ(read_file("FILE_ID.DIZ"), "[00] MOD: ");

  // A stop half-way leaves the old description, byte for byte, and no temporary; where
  // there was none, none is made.
  for (const std::string& written : {std::string(), std::string("[00] MOD: Fun")}) {
    write_file("FILE_ID.DIZ", "old description");
    EXPECT_EQ(stop_after(written, input_), 100);
    EXPECT_EQ(read_file("FILE_ID.DIZ"), "old description");
    ::unlink("FILE_ID.DIZ");
    EXPECT_EQ(stop_after(written, input_), 100);
    EXPECT_FALSE(std::filesystem::exists("FILE_ID.DIZ"));
    for (const auto& e : std::filesystem::directory_iterator(".")) {
      EXPECT_EQ(e.path().filename().string().rfind(".FILE_ID.DIZ", 0), std::string::npos)
          << e.path();
    }
  }
  // A link at the name never sees a byte, and stays as it was.
  for (const Planted kind : kPlantedKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    ::unlink("FILE_ID.DIZ");
    plant(kind, "victim");
    EXPECT_EQ(stop_after("[00] XM: half", input_), 100);
    struct stat st {};
    ASSERT_EQ(::lstat("FILE_ID.DIZ", &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), kind != Planted::kHardLink);
    if (kind == Planted::kHardLink) {
      EXPECT_EQ(st.st_nlink, 2u);
    }
    ASSERT_EQ(describe_into("FILE_ID.DIZ", "[00] XM: whole"), 0);
    expect_own_file_and_victim_untouched(kind, "[00] XM: whole", "victim");
    ::unlink("VICTIM.TXT");
  }
}

TEST_F(Description, UnwritableTargetsAreFatalAndUntouched) {
  write_file("LOCKED.DIZ", "locked");
  ASSERT_EQ(::chmod("LOCKED.DIZ", 0444), 0);
  EXPECT_EQ(describe_into("LOCKED.DIZ", "new"), 5);
  EXPECT_EQ(read_file("LOCKED.DIZ"), "locked");
  ASSERT_EQ(::mkdir("ADIR", 0755), 0);
  EXPECT_EQ(describe_into("ADIR", "new"), 5);
  EXPECT_EQ(describe_into("NODIR/X.DIZ", "new"), 3);
}

TEST_F(Description, UnwritableForAnOrdinaryUser) {
  // Run as another user, in a directory that user may write: only the file itself, or a
  // directory that takes no new file, stands in the way.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  ASSERT_EQ(::mkdir("SHUT", 0755), 0);
  const struct {
    const char* name;
    mode_t mode;
    int code;
  } cases[] = {
      {"OPEN.DIZ", 0666, 0},       // the user may: replaced
      {"LOCKED.DIZ", 0444, 5},     // read-only
      {"THEIRS.DIZ", 0644, 5},     // another user's file
      {"SHUT/OPEN.DIZ", 0666, 5},  // writable, but its directory takes no new file
  };
  for (const auto& c : cases) {
    write_file(c.name, "before");
    ASSERT_EQ(::chmod(c.name, c.mode), 0);
  }
  const int failed = dos::testing::as_ordinary_user([&] {
    int bits = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      if (describe_into(cases[i].name, "after") != cases[i].code) bits |= 1 << i;
    }
    return bits;
  });
  ASSERT_NE(failed, dos::testing::kNoOrdinaryUser);
  EXPECT_EQ(failed, 0) << "bits of the cases whose exit code differed";
  for (const auto& c : cases) {
    EXPECT_EQ(read_file(c.name), c.code == 0 ? "after" : "before") << c.name;
  }
}

TEST_F(Description, FullDiskIsWriteError101) {
  if (!make_device("FULL.DEV", 7)) GTEST_SKIP() << "cannot make a device node here";
  EXPECT_EQ(describe_into("FULL.DEV", "short"), 101);                   // at the close
  EXPECT_EQ(describe_into("FULL.DEV", std::string(100000, 'x')), 101);  // while writing
  EXPECT_TRUE(is_char_device("FULL.DEV"));
}

TEST_F(Description, RefusesTheInputItself) {
  EXPECT_EQ(describe_into("in.mod", "would empty the input"), kSameFileExit);
  EXPECT_EQ(read_file("IN.MOD"), "input");
}

}  // namespace
}  // namespace describe
