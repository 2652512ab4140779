/*
 * Runs text and record files against real files in a temporary directory. A table of bytes states
 * the line rules, and generated files then compare the buffered reader with a plain byte-by-byte
 * one; the rest covers writing, deleting and failures. Expected failures happen inside a TestedIo
 * scope and are read back with io_result, which also clears them so that the next operation can
 * run. The size limit is the exception: there a child process is left to end.
 */
#include "dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "dos_error.h"
#include "dos_path.h"
#include "test_support.h"

namespace dos {
namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_drive_state();
    io_result();
  }
  void TearDown() override { io_result(); }

  static std::vector<std::string> read_all(const std::string& name, std::size_t capacity) {
    std::vector<std::string> lines;
    TextFile f;
    f.open_read(name);
    while (!f.at_eof()) lines.push_back(f.read_line(capacity));
    f.close();
    return lines;
  }
  testing::ScopedTempDir dir_;
};

using Lines = std::vector<std::string>;

// A line exists as soon as at_eof has seen a byte other than Ctrl-Z: an empty file gives none, two
// CR LF give two empty lines. After the "tw" of the row with Ctrl-Z in the middle at_eof is true,
// and "three" is not read.
TEST_F(FileTest, LineRules) {
  struct Case {
    std::string bytes;
    std::size_t capacity;
    Lines lines;
  } cases[] = {
      {"one\r\ntwo\r\n", 255, {"one", "two"}},
      {"one\r\ntwo", 255, {"one", "two"}},                  // no final line end
      {"one\rtwo\r", 255, {"one", "two"}},                  // CR alone ends a line
      {"one\ntwo\r\n", 255, {"one\ntwo"}},                  // a lone LF is a character
      {"one\r\n\ntwo\r\n", 255, {"one", "\ntwo"}},          // only one LF goes with the CR
      {"one\r\ntw\x1ao\r\nthree\r\n", 255, {"one", "tw"}},  // Ctrl-Z in the middle
      {"one\r\n\x1a", 255, {"one"}},
      {"\x1a", 255, {}},
      {"", 255, {}},
      {"\r\n\r\n", 255, {"", ""}},
      {"abcdefgh\r\nij\r\nklmno", 3, {"abc", "ij", "klm"}},  // cut, rest of line skipped
      {"abc\r\n", 0, {""}},
  };
  for (const Case& c : cases) {
    testing::write_file("IN.TXT", c.bytes);
    EXPECT_EQ(read_all("IN.TXT", c.capacity), c.lines) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(FileTest, LinesAcrossBufferBoundaries) {
  // A CR as the last byte of one block and its LF as the first of the next; then a
  // line longer than the block.
  std::string first(64 * 1024 - 1, 'x');
  // Starts at offset 65540, so the cut after 100000 bytes falls inside the third block and the
  // skipping goes on over two refills.
  std::string longer(200000, 'y');
  testing::write_file("BIG.TXT", first + "\r\n" + "z\r\n" + longer + "\r\nend");
  EXPECT_EQ(read_all("BIG.TXT", 100000), (Lines{first, "z", longer.substr(0, 100000), "end"}));
}

// The line rules one byte at a time, as plainly as they can be said.
Lines reference_lines(const std::string& bytes, std::size_t capacity) {
  Lines lines;
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] != '\x1a') {
    std::string line;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\x1a') {
      if (line.size() < capacity) line += bytes[i];
      ++i;
    }
    if (i < bytes.size() && bytes[i] == '\r') {
      ++i;
      if (i < bytes.size() && bytes[i] == '\n') ++i;
    }
    lines.push_back(line);
  }
  return lines;
}

TEST_F(FileTest, GeneratedFilesReadAsTheRulesSay) {
  // Files of a few blocks, made of the bytes that matter, so that line ends, cuts and
  // Ctrl-Z fall on and around the buffer's edges.
  std::uint32_t seed = 12345;
  // A fixed seed makes each run test the same files. The low bits of such a generator repeat
  // quickly, so bits 16 to 30 are taken, 0 to 32767.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  const char alphabet[] = {'a', 'b', '\r', '\n', '\r', ' '};
  for (int round = 0; round < 12; ++round) {
    // Even rounds give 0 to 1999 bytes; odd ones add a whole block, so they end shortly behind the
    // buffer's edge.
    std::size_t size = 64 * 1024 * (round % 2) + next() % 2000;
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += alphabet[next() % sizeof alphabet];
    // Rounds 3, 7 and 11, all odd: bytes holds at least 65536, so the remainder is never taken by
    // 0.
    if (round % 4 == 3) bytes[next() % bytes.size()] = '\x1a';
    if (round % 2 == 1 && bytes.size() > 64 * 1024 + 1) {  // CR and LF in two blocks
      bytes[64 * 1024 - 1] = '\r';
      bytes[64 * 1024] = '\n';
    }
    // 1, 2, 4 and so on to 256, then from 1 again at round 9.
    std::size_t capacity = std::size_t{1} << (round % 9);
    testing::write_file("GEN.TXT", bytes);
    ASSERT_EQ(read_all("GEN.TXT", capacity), reference_lines(bytes, capacity)) << "round " << round;
  }
}

TEST_F(FileTest, WritesToABorrowedDescriptorAndLeavesItOpen) {
  const int fd = ::open("OUT.TXT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  TextFile f;
  f.write_to(fd, "OUT.TXT");
  f.write("a");
  // One byte is waiting, so 65535 of these fill the buffer, a flush follows, and the other 36865
  // wait for close.
  f.write(std::string(100 * 1024, 'b'));  // past the buffer
  f.write("c\r\n");
  f.close();
  EXPECT_GE(::fcntl(fd, F_GETFD), 0) << "the caller's descriptor stays open";
  ::close(fd);
  EXPECT_EQ(testing::read_file("OUT.TXT"), "a" + std::string(100 * 1024, 'b') + "c\r\n");
}

TEST_F(FileTest, ALoneLfEndsALineWhereAsked) {
  struct Case {
    std::string bytes;
    // The third row shows the difference: behind the CR LF, which is one line end in both, the LF
    // is the first character of the next line under kCr and an empty line under kCrOrLf.
    std::vector<std::string> cr_only, cr_or_lf;
  } cases[] = {
      {"a\nb\r\nc", {"a\nb", "c"}, {"a", "b", "c"}},
      {"a\n\nb\n", {"a\n\nb\n"}, {"a", "", "b"}},
      {"x\r\n\ny\r", {"x", "\ny"}, {"x", "", "y"}},
      {"one\ntwo\x1a"
       "after\n",
       {"one\ntwo"},
       {"one", "two"}},
      {std::string(70000, 'L') + "\nS",
       {std::string(70000, 'L') + "\nS"},
       {std::string(70000, 'L'), "S"}},
  };
  for (const Case& c : cases) {
    testing::write_file("MENU.MNU", c.bytes);
    for (LineEnds ends : {LineEnds::kCr, LineEnds::kCrOrLf}) {
      TextFile f;
      f.open_read("MENU.MNU", ends);
      std::vector<std::string> lines;
      while (!f.at_eof()) lines.push_back(f.read_line(std::string::npos));
      f.close();
      EXPECT_EQ(lines, ends == LineEnds::kCr ? c.cr_only : c.cr_or_lf) << c.bytes.substr(0, 20);
    }
  }
}

TEST_F(FileTest, OpenAndUseErrorsAreRecorded) {
  ::mkdir("adir", 0777);
  testing::write_file("plain", "x");
  // Gives E: a directory, so E:\PLAIN finds plain in any case of letters; Q: has none and gives 3.
  setenv("DOS_DRIVE_E", dir_.path().c_str(), 1);
  struct Case {
    std::string name;
    int error;
  } cases[] = {
      {"MISSING.TXT", 2}, {"NODIR\\X.TXT", 3}, {"adir", 5},      {"plain\\x", 3},
      {"Q:\\X.TXT", 3},   {"E:\\NOFILE", 2},   {"E:\\PLAIN", 0},
  };
  TestedIo tested;
  for (const Case& c : cases) {
    TextFile f;
    f.open_read(c.name);
    // Clears the error as well; otherwise the next open would do nothing.
    EXPECT_EQ(io_result(), c.error) << c.name;
    EXPECT_EQ(f.is_open(), c.error == 0) << c.name;
  }
  unsetenv("DOS_DRIVE_E");

  TextFile closed;
  closed.read_line();
  EXPECT_EQ(io_result(), kFileNotOpen);
  closed.close();
  EXPECT_EQ(io_result(), kFileNotOpen);
  EXPECT_TRUE(closed.at_eof());
  EXPECT_EQ(io_result(), kFileNotOpen);
  TextFile reading;
  reading.open_read("plain");
  reading.write("no");
  EXPECT_EQ(io_result(), kFileNotForOutput);
}

TEST_F(FileTest, ReadOnlyFileIsNotDeleted) {
  testing::write_file("LIST.BBS", "keep");
  ::chmod("LIST.BBS", 0444);
  TestedIo tested;
  TextFile f;
  delete_file("LIST.BBS");
  EXPECT_EQ(io_result(), kAccessDenied);
  EXPECT_EQ(testing::read_file("LIST.BBS"), "keep");
  f.open_read("LIST.BBS");
  EXPECT_EQ(f.read_line(), "keep");
  EXPECT_EQ(io_result(), 0);
}

TEST_F(FileTest, RecordFile) {
  testing::write_file("AREAS.DAT", std::string("\x01\x02\x03\x04\x05", 5));
  ::chmod("AREAS.DAT", 0444);  // read-only files can be read
  RecordFile f;
  f.open_read("areas.dat", 2);
  ASSERT_TRUE(f.is_open());
  EXPECT_EQ(f.size(), 2u);
  unsigned char rec[2];
  f.read(rec);
  EXPECT_EQ(rec[0], 1);
  EXPECT_EQ(rec[1], 2);
  // The whole file is buffered by now, so only the position moves.
  f.seek(0);
  f.read(rec);
  EXPECT_EQ(rec[0], 1);
  f.seek(1);
  f.read(rec);
  EXPECT_EQ(rec[0], 3);
  EXPECT_EQ(rec[1], 4);
  {
    TestedIo tested;
    // One byte is left at offset 4: it is copied, the second byte is zeroed and the code is 100.
    f.read(rec);  // the record ends early
    EXPECT_EQ(io_result(), kReadError);
  }
  f.close();
  EXPECT_FALSE(f.is_open());

  RecordFile bytes;
  bytes.open_read("AREAS.DAT", 1);
  EXPECT_EQ(bytes.size(), 5u);
  bytes.seek(4);
  unsigned char b = 0;
  bytes.read(&b);
  EXPECT_EQ(b, 5);
}

// Root may open any file for writing, so whether a file that is only read is opened
// for reading only shows for an ordinary user: a child process becomes one.
TEST_F(FileTest, FilesThatAreOnlyReadOpenForReadingOnly) {
  testing::write_file("AREAS.DAT", "abcd");
  testing::write_file("LIST.TXT", "line\r\n");
  ::chmod("AREAS.DAT", 0444);
  ::chmod("LIST.TXT", 0444);
  ::chmod(dir_.path().c_str(), 0755);
  const int code = testing::as_ordinary_user([&] {
    // A failed expectation in a child process would be lost, so failures travel in the result: 4
    // for the record file, 8 for the text file.
    int failed = 0;
    TestedIo tested;
    RecordFile records;
    records.open_read("AREAS.DAT", 2);
    char rec[2] = {};
    records.read(rec);
    if (io_result() != 0 || rec[0] != 'a' || rec[1] != 'b') failed |= 4;
    TextFile text;
    text.open_read("LIST.TXT");
    if (text.read_line() != "line" || io_result() != 0) failed |= 8;
    return failed;
  });
  if (code == testing::kNoOrdinaryUser) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(code, 0);
}

TEST_F(FileTest, Delete) {
  testing::write_file("Files.Bbs", "old");
  TestedIo tested;
  delete_file("files.bbs");
  EXPECT_EQ(io_result(), 0);
  EXPECT_NE(::access("Files.Bbs", F_OK), 0);
  delete_file("NONE.TXT");
  EXPECT_EQ(io_result(), kFileNotFound);
  delete_file("NODIR\\NONE.TXT");
  EXPECT_EQ(io_result(), kPathNotFound);
  ::mkdir("adir", 0777);
  delete_file("ADIR");
  EXPECT_EQ(io_result(), kAccessDenied);
}

TEST_F(FileTest, FullDiskIsReportedAtTheFlushThatMeetsIt) {
  TestedIo tested;
  // On Linux each write to this device fails with ENOSPC, so no disk has to be filled.
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  TextFile full;
  full.write_to(fd, "/dev/full");
  ASSERT_EQ(io_result(), 0);
  full.write("small\r\n");  // buffered: nothing has met the disk yet
  EXPECT_EQ(io_result(), 0);
  full.close();
  EXPECT_EQ(io_result(), kWriteError);
  full.write_to(fd, "/dev/full");
  // 81 bytes a turn: 809 turns make 65529, so the 810th fills the buffer and meets the error, well
  // before 2000.
  for (int i = 0; i < 2000 && !io_error_pending(); ++i) full.write(std::string(79, 'x') + "\r\n");
  EXPECT_EQ(io_result(), kWriteError);  // met by a write once the buffer filled
  // The failed flush dropped its data, so nothing is left to write and nothing to report.
  full.close();
  EXPECT_EQ(io_result(), 0);
  ::close(fd);
}

// Meant for a child process, since an ordinary user cannot raise a lowered hard limit again.
int write_past_the_size_limit() {
  struct rlimit limit = {4096, 4096};
  setrlimit(RLIMIT_FSIZE, &limit);
  const int fd = ::open("BIG.TXT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  TextFile f;
  f.write_to(fd, "BIG.TXT");
  // 72 bytes a turn, 72000 in all: more than the buffer, so the first flush comes inside this loop
  // and passes 4096.
  for (int i = 0; i < 1000; ++i) f.write(std::string(70, 'x') + "\r\n");
  f.close();
  return 0;
}

TEST_F(FileTest, FileSizeLimitIsAWriteErrorNotASignal) {
  // By default the kernel's SIGXFSZ ends a process that writes past the limit; exit code 101 shows
  // that the write came back with an error instead.
  EXPECT_EXIT(std::exit(run_main(write_past_the_size_limit)), ::testing::ExitedWithCode(101),
              "Runtime error 101 at write BIG\\.TXT\\.");
}

}  // namespace
}  // namespace dos
