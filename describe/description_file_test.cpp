#include "description_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

#include "dos_file.h"
#include "test_helpers.h"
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

TEST_F(Description, DeviceNeedsNoCutting) {
  if (!make_device("NULL.DEV", 3)) GTEST_SKIP() << "cannot make a device node here";
  EXPECT_EQ(describe_into("NULL.DEV", "gone"), 0);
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

TEST_F(Description, FullDiskIsWriteError101) {
  if (!make_device("FULL.DEV", 7)) GTEST_SKIP() << "cannot make a device node here";
  EXPECT_EQ(describe_into("FULL.DEV", "short"), 101);                   // at the close
  EXPECT_EQ(describe_into("FULL.DEV", std::string(100000, 'x')), 101);  // while writing
}

TEST_F(Description, RefusesTheInputItself) {
  EXPECT_EQ(describe_into("in.mod", "would empty the input"), kSameFileExit);
  EXPECT_EQ(read_file("IN.MOD"), "input");
}

}  // namespace
}  // namespace describe
