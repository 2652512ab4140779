// Headless benchmarks: typing one character on a full screen (one key loop pass with
// its one-row redraw), and loading plus saving a generated file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "dos_file.h"
#include "editor.h"
#include "file_io.h"
#include "headless_console.h"
#include "line_list.h"
#include "scan_codes.h"
#include "screen_view.h"

namespace {

std::string generated_text(int lines) {
  std::string s;
  s.reserve(static_cast<std::size_t>(lines) * 62);
  for (int i = 0; i < lines; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    while (line.size() < 58) line += static_cast<char>('a' + (line.size() + i) % 26);
    s += line + "\r\n";
  }
  return s;
}

void write_host_file(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

void BM_TypeCharacterOnFullScreen(benchmark::State& st) {
  dos::HeadlessConsole con;
  const std::string path = "/tmp/editor_bench_screen.txt";
  write_host_file(path, generated_text(100));
  editor::start_editing(path);
  // Cursor in the middle of the view; the first pass draws the whole screen.
  editor::state.cursor_row = 12;
  editor::state.cursor_column = 30;
  con.key('x');
  editor::key_loop_pass();
  long full_redraws = 0;
  for (auto _ : st) {
    // A typed character, then a Backspace so that the line keeps its length.
    con.key('x');
    editor::key_loop_pass();
    full_redraws += editor::state.redraw_line_only ? 0 : 1;
    con.key(dos::key::kBackspace);
    editor::key_loop_pass();
  }
  st.SetItemsProcessed(st.iterations() * 2);
  st.counters["full_redraws"] = static_cast<double>(full_redraws);
  editor::release_document();
  std::remove(path.c_str());
}
BENCHMARK(BM_TypeCharacterOnFullScreen);

void BM_LoadAndSave(benchmark::State& st) {
  dos::HeadlessConsole con;
  const int lines = static_cast<int>(st.range(0));
  const std::string path = "/tmp/editor_bench_load.txt";
  write_host_file(path, generated_text(lines));
  for (auto _ : st) {
    editor::start_editing(path);
    benchmark::DoNotOptimize(editor::save_file());
    editor::release_document();
  }
  st.SetItemsProcessed(st.iterations() * lines);
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadAndSave)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
