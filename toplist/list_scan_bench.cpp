// The first pass over a long list against its own
// floors: reading the same blocks and doing nothing with them, and splitting them into
// lines without a look at the lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "buffered_io.h"
#include "list_reader.h"
#include "list_scan.h"
#include "test_support.h"
#include "top_table.h"

namespace {

constexpr std::size_t kListSize = 32 * 1024 * 1024;

// A list as the generator script makes them: entries with and without counters,
// continuations, headings, an old block at the start.
const std::string& sample_list() {
  static dos::testing::ScopedTempDir* dir = new dos::testing::ScopedTempDir();
  static const std::string path = [] {
    std::string text = "HEADER.TXT    [00] The list of this area\r\n";
    text += " \xC9\xCD[ToP]\xCD\xCD an old block\xBB\r\nOLD.ZIP      [99] old\r\n";
    text += " \xCD\xCD[ToP]\xCD\xCD\r\n";
    std::mt19937 rng(7);
    char line[160];
    for (int i = 1; text.size() < kListSize; ++i) {
      const unsigned r = rng() % 10;
      if (i % 500 == 0) {
        std::snprintf(line, sizeof line, "--- Section %d ---", i);
      } else if (r < 6) {
        std::snprintf(line, sizeof line, "F%06d.ZIP   [%02u] Tool of the month, version %d.0", i,
                      static_cast<unsigned>(rng() % 100), i % 10);
      } else if (r < 7) {
        std::snprintf(line, sizeof line, "F%06d.ZIP    Uploaded without a counter", i);
      } else if (r < 9) {
        std::snprintf(line, sizeof line, "%31s| continues the description", "");
      } else {
        std::snprintf(line, sizeof line, "+ another continuation line");
      }
      text += line;
      text += "\r\n";
    }
    const std::string p = dir->path() + "/FILES.BBS";
    dos::testing::write_file(p, text);
    return p;
  }();
  return path;
}

void BM_ReadBlocks(benchmark::State& state) {
  dos::InputFile list;
  list.open(sample_list(), "FILES.BBS");
  dos::PageBuffer block(toplist::kListBlockSize);
  for (auto _ : state) {
    off_t at = 0;
    ssize_t got;
    while ((got = ::pread(list.fd(), block.data(), block.size(), at)) > 0) at += got;
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kListSize);
}
BENCHMARK(BM_ReadBlocks)->Unit(benchmark::kMillisecond);

void BM_ScanList(benchmark::State& state) {
  dos::InputFile list;
  list.open(sample_list(), "FILES.BBS");
  for (auto _ : state) {
    toplist::ListReader lines(list);
    toplist::TopTable table;
    const toplist::ScanTotals totals = toplist::scan_list(lines, table);
    benchmark::DoNotOptimize(totals.total_files);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kListSize);
}
BENCHMARK(BM_ScanList)->Unit(benchmark::kMillisecond);

// The lines alone, split and handed out, without a look at them.
void BM_ReadLinesOnly(benchmark::State& state) {
  dos::InputFile list;
  list.open(sample_list(), "FILES.BBS");
  for (auto _ : state) {
    toplist::ListReader lines(list);
    std::uint64_t n = 0;
    lines.for_each_line([&n](const toplist::ListLine& line) { n += line.length; });
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kListSize);
}
BENCHMARK(BM_ReadLinesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
