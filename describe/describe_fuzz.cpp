// libFuzzer entry for describe: each input runs one reader, the dispatch, the help
// block or the banner in a scratch directory and is checked against the model in
// fuzz_case.h; a difference aborts, so libFuzzer keeps the input.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_case.h"

namespace {

// A scratch directory of our own, made the current one. Run with -close_fd_mask=2 to
// silence the fatal reports of short files (libFuzzer keeps its own output).
void prepare() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  char templ[] = "/tmp/describe_fuzz_XXXXXX";
  if (::mkdtemp(templ) == nullptr || ::chdir(templ) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prepare();
  const std::string problem = describe::fuzzing::run_fuzz_case(data, size);
  if (!problem.empty()) {
    std::fprintf(stdout, "describe fuzz: %s\n", problem.c_str());
    std::fflush(stdout);
    std::abort();
  }
  return 0;
}
