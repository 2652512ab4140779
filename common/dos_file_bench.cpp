// Reading a file record by record (1-byte records) and line by line, against one
// block read of the same file: the buffering must make the small reads cheap.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dos_file.h"
#include "line_pool.h"
#include "test_support.h"

namespace {

constexpr std::size_t kFileSize = 8 * 1024 * 1024;

const std::string& sample_file() {
  // Both statics are set up on the first call, the directory before the path that needs it; later
  // calls reuse the same file, so writing it is not repeated.
  static dos::testing::ScopedTempDir* dir = new dos::testing::ScopedTempDir();
  static const std::string path = [] {
    std::string p = dir->path() + "/SAMPLE.TXT";
    std::string text;
    text.reserve(kFileSize);
    // Whole lines of 53 bytes are added, so the last one may carry the text slightly past
    // kFileSize.
    while (text.size() < kFileSize)
      text += "A line of text as an editor holds it, some 60 chars\r\n";
    dos::testing::write_file(p, text);
    return p;
  }();
  return path;
}

void BM_BlockRead(benchmark::State& state) {
  const std::string& path = sample_file();
  std::vector<char> buf(kFileSize + 1);
  for (auto _ : state) {
    // Opening and closing are timed here as in the two buffered variants, which keeps the figures
    // comparable.
    int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t total = 0;
    ssize_t n;
    while ((n = ::read(fd, buf.data() + total, buf.size() - total)) > 0) total += n;
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}
BENCHMARK(BM_BlockRead)->Unit(benchmark::kMillisecond);

// With a full 64 KiB buffer, one host read serves 65536 calls of read(), so about 128 host reads
// cover the file.
void BM_RecordFileByteByByte(benchmark::State& state) {
  const std::string& path = sample_file();
  for (auto _ : state) {
    dos::RecordFile f;
    f.open_read(path, 1);
    // Asked once before the loop, since each size() is a system call; with 1-byte records the
    // count equals the bytes.
    std::uint64_t n = f.size();
    unsigned sum = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
      unsigned char c;
      f.read(&c);
      sum += c;
    }
    f.close();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}
BENCHMARK(BM_RecordFileByteByByte)->Unit(benchmark::kMillisecond);

void BM_TextFileLines(benchmark::State& state) {
  const std::string& path = sample_file();
  for (auto _ : state) {
    dos::TextFile f;
    f.open_read(path);
    std::size_t lines = 0;
    // at_eof() refills an empty buffer itself, so the end is seen without reading an extra, empty
    // line.
    while (!f.at_eof()) {
      // The 51 characters of a line fit in 79, so no line is cut and the whole text is copied.
      benchmark::DoNotOptimize(f.read_line(79));
      ++lines;
    }
    f.close();
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}
BENCHMARK(BM_TextFileLines)->Unit(benchmark::kMillisecond);

void BM_PoolMillionRecords(benchmark::State& state) {
  for (auto _ : state) {
    // Built anew in each iteration, so setting up and tearing down the pool is timed together with
    // the million allocations.
    dos::RecordPool pool(90);
    for (int i = 0; i < 1000000; ++i) benchmark::DoNotOptimize(pool.allocate());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000000);
}
BENCHMARK(BM_PoolMillionRecords)->Unit(benchmark::kMillisecond);

}  // namespace
