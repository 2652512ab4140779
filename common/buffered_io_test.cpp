#include "buffered_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "dos_error.h"
#include "file_ops.h"
#include "test_support.h"

namespace dos {
namespace {

using testing::read_file;
using testing::ScopedTempDir;
using testing::write_file;

TEST(InputFile, KnowsWhatTheFileWasWhenItWasOpened) {
  ScopedTempDir dir;
  write_file("T.BBS", "a\r\nb\r\n\x1atail\r\n");
  InputFile file;
  file.open("T.BBS", "T.BBS");
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(file.identity().size, 13u);  // every byte, also behind the Ctrl-Z
  struct stat st;
  ASSERT_EQ(::stat("T.BBS", &st), 0);
  EXPECT_EQ(file.identity(), identity_of(st));
  char first = 0;
  EXPECT_EQ(::pread(file.fd(), &first, 1, 0), 1);
  EXPECT_EQ(first, 'a');
  file.close();
  EXPECT_FALSE(file.is_open());
}

TEST(InputFile, RefusesWhatIsNoFileAtOnce) {
  ScopedTempDir dir;
  ASSERT_EQ(::mkfifo("PIPE.BBS", 0600), 0);
  ASSERT_EQ(::mkdir("DIR.BBS", 0755), 0);
  const std::pair<const char*, int> cases[] = {
      {"NONE.BBS", kFileNotFound},
      {"NODIR/NONE.BBS", kPathNotFound},
      {"PIPE.BBS", kAccessDenied},  // a FIFO without a writer would block for ever
      {"DIR.BBS", kAccessDenied},
  };
  for (const auto& [name, code] : cases) {
    ::testing::internal::CaptureStderr();
    InputFile file;
    try {
      file.open(name, name);
      ADD_FAILURE() << name << " was opened";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, code) << name;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Runtime error " + std::to_string(code) + " at open " + name + ".\n");
  }
}

TEST(PageBuffer, StartsOnAPageBoundaryAndHoldsItsSize) {
  for (std::size_t size : {std::size_t{1}, std::size_t{100}, kPageSize + 1, std::size_t{300000}}) {
    PageBuffer buffer(size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % kPageSize, 0u) << size;
    EXPECT_EQ(buffer.size(), size);
    // All of it is writable (the sanitizers see a short one).
    buffer.data()[0] = 'a';
    buffer.data()[size - 1] = 'z';
    EXPECT_EQ(buffer.data()[size - 1], 'z');
  }
}

TEST(BufferedWriter, EndsLinesWithCrLfAcrossFullBuffers) {
  ScopedTempDir dir;
  const FileResult out = create_exclusive("OUT.TMP");
  ASSERT_TRUE(out.ok());
  BufferedWriter writer(8);
  writer.start(out.fd, "OUT.TMP");
  writer.write_line("short");
  writer.write("x");
  writer.write_line(std::string(20, 'y'));
  writer.write_line("");
  EXPECT_TRUE(writer.flush());
  ::close(out.fd);
  EXPECT_EQ(read_file("OUT.TMP"), "short\r\nx" + std::string(20, 'y') + "\r\n\r\n");
}

TEST(BufferedWriter, CopiesStretchesOfAnotherFileUnchanged) {
  ScopedTempDir dir;
  std::string source;
  for (int i = 0; i < 5000; ++i) source += static_cast<char>(i * 7);
  write_file("SRC", source);
  const int from = ::open("SRC", O_RDONLY);
  ASSERT_GE(from, 0);
  // An output opened for appending takes no kernel copy: the bytes go through the
  // buffer instead. Either way they come out as they stand, between buffered text.
  for (const bool append : {false, true}) {
    ::unlink("OUT");
    const int fd = ::open("OUT", O_WRONLY | O_CREAT | O_EXCL | (append ? O_APPEND : 0), 0600);
    ASSERT_GE(fd, 0);
    BufferedWriter writer(16);
    writer.start(fd, "OUT");
    writer.write("<");
    writer.copy_from(from, 3, 4000, "SRC");
    writer.write(">");
    writer.copy_from(from, 4999, 1, "SRC");
    EXPECT_TRUE(writer.flush());
    ::close(fd);
    EXPECT_EQ(read_file("OUT"), "<" + source.substr(3, 4000) + ">" + source.substr(4999))
        << (append ? "appending" : "kernel copy");
  }
  ::close(from);
}

TEST(BufferedWriter, WritingBackEarlyChangesNoByte) {
  // Stretches of more than one piece go out in pieces, whether the kernel copies them
  // or the buffer does, behind text that the output held already; so does text
  // written through the buffer.
  ScopedTempDir dir;
  std::string source;
  for (int i = 0; i < 20000; ++i) source += static_cast<char>(i * 131 + i / 97);
  write_file("SRC", source);
  const int from = ::open("SRC", O_RDONLY);
  ASSERT_GE(from, 0);
  for (const bool append : {false, true}) {
    ::unlink("OUT");
    const int fd = ::open("OUT", O_WRONLY | O_CREAT | O_EXCL | (append ? O_APPEND : 0), 0600);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(write_all(fd, "held"));
    BufferedWriter writer(64);
    writer.start(fd, "OUT");
    writer.write_back_early(4096);
    writer.write_line("first");
    writer.copy_from(from, 5, source.size() - 5, "SRC");
    std::string text;
    for (int i = 0; i < 300; ++i) text += std::string(30, static_cast<char>('a' + i % 26));
    for (int i = 0; i < 300; ++i) writer.write(text.substr(i * 30, 30));
    writer.copy_from(from, 0, 9000, "SRC");
    EXPECT_TRUE(writer.flush());
    ::close(fd);
    EXPECT_EQ(read_file("OUT"), "heldfirst\r\n" + source.substr(5) + text + source.substr(0, 9000))
        << (append ? "appending" : "kernel copy");
  }
  ::close(from);
  // An output that cannot seek (a pipe) has nothing to write back: it is written as ever.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  BufferedWriter writer;
  writer.start(pipe_fds[1], "PIPE");
  writer.write_back_early();
  writer.write_line("through");
  EXPECT_TRUE(writer.flush());
  ::close(pipe_fds[1]);
  char got[16] = {};
  EXPECT_EQ(::read(pipe_fds[0], got, sizeof got), 9);
  EXPECT_STREQ(got, "through\r\n");
  ::close(pipe_fds[0]);
}

TEST(BufferedWriter, FailuresAreReportedWithTheirNames) {
  ScopedTempDir dir;
  write_file("SRC", "short");
  const int from = ::open("SRC", O_RDONLY);
  ASSERT_GE(from, 0);
  {
    // A copy from a file that holds fewer bytes than asked ends early: a read error.
    const int fd = ::open("OUT", O_WRONLY | O_CREAT | O_EXCL, 0600);
    TestedIo tested;
    BufferedWriter writer;
    writer.start(fd, "OUT");
    writer.copy_from(from, 2, 100, "SRC");
    EXPECT_FALSE(writer.flush());
    EXPECT_EQ(io_result(), kReadError);
    ::close(fd);
  }
  // A file-size limit is a full disk: the write error, in a child that may have it.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const int fd = ::open("BIG", O_WRONLY | O_CREAT | O_EXCL, 0600);
    TestedIo tested;
    BufferedWriter writer(1000);
    writer.start(fd, "BIG");
    for (int i = 0; i < 10; ++i) writer.write_line(std::string(998, 'b'));
    const bool flushed = writer.flush();
    ::_exit(!flushed && writer.failed() && io_result() == kWriteError ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Outside a tested scope the failure is the fatal report with the file's name.
  ::testing::internal::CaptureStderr();
  try {
    BufferedWriter writer;
    writer.start(from, "SRC");  // opened for reading only
    writer.write_line("x");
    writer.flush();
    ADD_FAILURE() << "wrote to a file opened for reading";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, kFileNotOpen);  // not open for writing
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Runtime error 103 at write SRC.\n");
  ::close(from);
}

}  // namespace
}  // namespace dos
