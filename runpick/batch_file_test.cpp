#include "batch_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "dos_error.h"
#include "file_ops.h"
#include "test_support.h"

namespace runpick {
namespace {

// Runs `body`, which must end the program with a fatal report; gives the exit code and
// the report.
template <typename Body>
std::pair<int, std::string> fatal_of(Body body) {
  ::testing::internal::CaptureStderr();
  int code = -1;
  try {
    body();
  } catch (const dos::ProgramExit& e) {
    code = e.code;
  }
  return {code, ::testing::internal::GetCapturedStderr()};
}

TEST(BatchFileTest, WritesLinesWithCrLf) {
  dos::testing::ScopedTempDir dir;
  BatchFile batch;
  const mode_t old_mask = ::umask(002);  // a group that shares the directory
  batch.create(kBatchFileName);
  ::umask(old_mask);
  struct stat st;
  ASSERT_EQ(::stat(kBatchFileName, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  batch.write_line("cd \\TOOLS");
  batch.write_line("");
  batch.write_line(std::string(20000, 'x'));  // past the buffer
  batch.close();
  EXPECT_EQ(dos::testing::read_file("RUNPICK.BAT"),
            "cd \\TOOLS\r\n\r\n" + std::string(20000, 'x') + "\r\n");
}

TEST(BatchFileTest, NeverOpensWhatIsAlreadyThere) {
  dos::testing::ScopedTempDir dir;
  // A file, a link to a file, and a link to nothing: none is followed or overwritten.
  dos::testing::write_file("RUNPICK.BAT", "theirs\r\n");
  auto [code, report] = fatal_of([] { BatchFile().create(kBatchFileName); });
  EXPECT_EQ(code, 5);
  EXPECT_EQ(report, "Runtime error 5 at create RUNPICK.BAT.\n");
  EXPECT_EQ(dos::testing::read_file("RUNPICK.BAT"), "theirs\r\n");

  ::unlink("RUNPICK.BAT");
  dos::testing::write_file("victim", "keep");
  ASSERT_EQ(::symlink("victim", "RUNPICK.BAT"), 0);
  EXPECT_NE(fatal_of([] { BatchFile().create(kBatchFileName); }).first, -1);
  EXPECT_EQ(dos::testing::read_file("victim"), "keep");

  ::unlink("RUNPICK.BAT");
  ASSERT_EQ(::symlink("planted", "RUNPICK.BAT"), 0);
  EXPECT_NE(fatal_of([] { BatchFile().create(kBatchFileName); }).first, -1);
  EXPECT_NE(::access("planted", F_OK), 0);
}

TEST(BatchFileTest, AFailedWriteLeavesNoFile) {
  dos::testing::ScopedTempDir dir;
  // A file-size limit makes the write fail after its first bytes (the program ignores
  // its signal at start).
  dos::ignore_file_size_signal();
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  auto [code, report] = fatal_of([&old_limit] {
    BatchFile batch;
    batch.create(kBatchFileName);
    struct rlimit small = old_limit;
    small.rlim_cur = 10;
    ::setrlimit(RLIMIT_FSIZE, &small);
    batch.write_line("echo a command longer than the limit");
    batch.close();
  });
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_EQ(code, 101);
  (void)report;  // cut short by the same limit: the report's form is tested above
  EXPECT_NE(::access("RUNPICK.BAT", F_OK), 0);

  // A copy cut short by another failure (the menu could not be read further): the
  // unfinished file goes too.
  try {
    BatchFile batch;
    batch.create(kBatchFileName);
    batch.write_line("echo first half");
    throw dos::ProgramExit{100};
  } catch (const dos::ProgramExit&) {
  }
  EXPECT_NE(::access("RUNPICK.BAT", F_OK), 0);
}

}  // namespace
}  // namespace runpick
