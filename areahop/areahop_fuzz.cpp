// libFuzzer target for the two readers. The first byte picks the reader, the rest is
// the file's contents; a result that does not fit the bytes aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "areahop_test_support.h"
#include "dos_error.h"

namespace {

// The scratch directory lives in a plain array so that the exit handler that removes it
// never sees a destroyed string.
char g_scratch[] = "/tmp/areahop_fuzz_XXXXXX";

const std::string& scratch_dir() {
  static const std::string dir = [] {
    if (::mkdtemp(g_scratch) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(g_scratch, ec);
    });
    return std::string(g_scratch);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string problem;
  try {
    problem = (data[0] & 1) ? areahop::testing::check_map(scratch_dir(), bytes)
                            : areahop::testing::check_config(scratch_dir(), bytes);
  } catch (const dos::ProgramExit& e) {
    problem = "fatal error " + std::to_string(e.code);
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
