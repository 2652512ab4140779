// A configuration of 10,000 areas: reading it, and opening it in the chooser (read,
// draw, one key) as a user sees it, on the headless console.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "area_config.h"
#include "area_style.h"
#include "areahop_test_support.h"
#include "chooser.h"
#include "headless_console.h"
#include "scan_codes.h"

namespace {

constexpr int kAreas = 10000;

// The file is written once, at the first call, and shared by the benchmarks. They fetch the path
// before their timing loops, so the writing is not measured. A failure aborts rather than timing a
// missing or short file.
const std::string& config_path() {
  static const std::string path = [] {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char templ[] = "/tmp/areahop_bench_XXXXXX";
    if (::mkdtemp(templ) == nullptr) std::abort();
    const std::string p = std::string(templ) + "/FILECFG.PRO";
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(kAreas) * areahop::kRecordSize);
    for (int i = 1; i <= kAreas; ++i) {
      bytes += areahop::testing::record_of("File area number " + std::to_string(i),
                                           "E:\\FILES\\AREA" + std::to_string(i));
    }
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    return p;
  }();
  return path;
}

void BM_ReadAreas(benchmark::State& state) {
  const std::string& path = config_path();
  for (auto _ : state) {
    // A new table in each pass makes the growth of the vector part of the time.
    areahop::AreaTable table;
    benchmark::DoNotOptimize(areahop::read_areas(path, table));
  }
  state.SetItemsProcessed(state.iterations() * kAreas);
}
BENCHMARK(BM_ReadAreas)->Unit(benchmark::kMillisecond);

// Read, draw the list, take the keys of `script` and leave with Esc.
void open_in_chooser(benchmark::State& state, const std::vector<int>& script) {
  const std::string& path = config_path();
  for (auto _ : state) {
    dos::HeadlessConsole console;
    for (int k : script) {
      // Extended keys are given as kExtendedKey plus the scan code; the subtraction gives back the
      // bare scan code.
      if (k >= dos::kExtendedKey) {
        console.extended(k - dos::kExtendedKey);
      } else {
        console.key(k);
      }
    }
    // All keys are queued before the chooser opens, and Esc comes last so that it ends.
    console.key(dos::key::kEsc);
    areahop::AreaTable areas;
    areahop::read_areas(path, areas);
    dos::ChooserStyle style = areahop::area_style();
    // Both callbacks get a 1-based item number and refer to areas, which must outlive the chooser
    // call.
    style.detail_text = [&areas](int k) {
      return areas[static_cast<std::size_t>(k - 1)].area_directory;
    };
    auto chosen = dos::choose_item(style, static_cast<int>(areas.size()), [&areas](int k) {
      return areas[static_cast<std::size_t>(k - 1)].area_name;
    });
    benchmark::DoNotOptimize(chosen);
  }
}

void BM_OpenAndLeave(benchmark::State& state) {
  open_in_chooser(state, {});
}
BENCHMARK(BM_OpenAndLeave)->Unit(benchmark::kMillisecond);

// End goes to area 10,000, PgDn is then pressed with no page left below, and Home returns to area
// 1.
void BM_OpenEndHomeSpace(benchmark::State& state) {
  open_in_chooser(state, {dos::kExtendedKey + dos::scan::kEnd, dos::kExtendedKey + dos::scan::kPgDn,
                          dos::kExtendedKey + dos::scan::kHome, ' '});
}
BENCHMARK(BM_OpenEndHomeSpace)->Unit(benchmark::kMillisecond);

}  // namespace
