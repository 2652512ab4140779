// Reading a large menu, writing a long entry's batch file, and expanding macros.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "batch_file.h"
#include "entry_runner.h"
#include "macros.h"
#include "menu_file.h"
#include "test_support.h"

namespace {

// A menu of `entries` entries with `body` command lines each; the last entry is
// "Long" with `long_body` command lines.
std::string make_menu(int entries, int body, int long_body) {
  std::string menu;
  for (int i = 0; i < entries; ++i) {
    menu += "Entry number " + std::to_string(i) + "\r\n";
    for (int j = 0; j < body; ++j) menu += "    echo command " + std::to_string(j) + " !.!\r\n";
  }
  // The long entry stands last, so all other titles come before it in the file.
  menu += "Long\r\n";
  for (int j = 0; j < long_body; ++j) menu += "    copy !.! x.! ! /y\r\n";
  return menu;
}

void BM_ReadEntries(benchmark::State& state) {
  dos::testing::ScopedTempDir dir;
  const int entries = static_cast<int>(state.range(0));
  // No body lines for "Long": 10000 entries with 3 commands each make a file of 40001 lines.
  dos::testing::write_file("VC.MNU", make_menu(entries, 3, 0));
  for (auto _ : state) {
    auto list = runpick::read_entries("VC.MNU");
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_ReadEntries)->Arg(100)->Arg(10000);

void BM_WriteBatch(benchmark::State& state) {
  dos::testing::ScopedTempDir dir;
  const int lines = static_cast<int>(state.range(0));
  dos::testing::write_file("VC.MNU", make_menu(1000, 3, lines));
  const runpick::MacroValues values = runpick::make_macro_values("/srv/files/my file.txt");
  // Each round first removes the batch file of the round before, so the write finds its name free;
  // the removal is part of the measured time.
  for (auto _ : state) {
    ::unlink(runpick::kBatchFileName);
    benchmark::DoNotOptimize(
        runpick::write_batch("VC.MNU", "Long", values, runpick::BatchReader::kShell));
  }
  // Items are the command lines of "Long". With 10 of them the 4000 lines of the other entries
  // make up nearly the whole menu, so the two rates are not alike in what they measure.
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_WriteBatch)->Arg(10)->Arg(10000);

void BM_ExpandCommand(benchmark::State& state) {
  const runpick::MacroValues values = runpick::make_macro_values("C:\\DOC\\README.TXT");
  // The four blanks make it a body line. Each piece adds 15 characters, so the loop stops after 17
  // pieces, at 259.
  std::string line = "    ";
  while (line.size() < 250) line += "edit !.! x.! ! ";
  for (auto _ : state) benchmark::DoNotOptimize(runpick::expand_command(line, values));
}
BENCHMARK(BM_ExpandCommand);

}  // namespace
