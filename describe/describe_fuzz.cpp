// libFuzzer entry for describe: each input runs one reader, the dispatch, the help
// block or the banner in a scratch directory and is checked against the model in
// fuzz_case.h; a difference aborts, so libFuzzer keeps the input.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "describe_test_support.h"

namespace {

char g_scratch[] = "/tmp/describe_fuzz_XXXXXX";

// The scratch directory goes when the run ends normally (the time or run limit); after
// a crash it stays, with the last case in it.
void remove_scratch() {
  if (::chdir(g_scratch) != 0) return;  // only ever empty our own directory
  describe::testing::clear_directory();
  if (::chdir("/") == 0) ::rmdir(g_scratch);
}

// A scratch directory of our own, made the current one. Run with -close_fd_mask=2 to
// silence the fatal reports of short files (libFuzzer keeps its own output).
void prepare() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  if (::mkdtemp(g_scratch) == nullptr || ::chdir(g_scratch) != 0) std::abort();
  std::atexit(remove_scratch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prepare();
  const std::string problem = describe::testing::run_fuzz_case(data, size);
  if (!problem.empty()) {
    std::fprintf(stdout, "describe fuzz: %s\n", problem.c_str());
    std::fflush(stdout);
    std::abort();
  }
  return 0;
}
