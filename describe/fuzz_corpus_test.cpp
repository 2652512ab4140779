// The fuzz cases on a deterministic generated corpus, so every test build runs them
// under the sanitizers: seeds of each kind, cut near the lengths the readers need,
// with NULs and random bytes set in them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "describe_test_support.h"
#include "test_support.h"

namespace describe {
namespace {

using namespace std::string_literals;

std::vector<std::string> seeds(testing::Mode mode) {
  std::string riff = "RIFF\x10\x20\x00\x00"s + "CDR3";
  riff.resize(42, 'r');
  std::string mz = "MZ\x20\x00\x01\x00"s;
  mz.resize(32, '\0');
  switch (mode) {
    case testing::kMod:
      return {"Funky Beat" + std::string(10, '\0') + "M.K.", std::string(20, 'x')};
    case testing::kXm:
      return {"Extended Module: " + "name"s + std::string(16, '\0') + "\x1a"};
    case testing::kS3m:
      return {"Song\0tail"s + std::string(19, '\0') + "\x1a\x10"};
    case testing::kCdr:
      return {riff + "one\0two\0"s, riff + "\0\0"s, "riff" + riff.substr(4) + "a\0b\0"s};
    case testing::kDispatch:
      return {"song.mod\0"s + "Title" + std::string(15, '\0'),
              "A.CDR\0"s + riff + "x\0y\0"s,
              "t.xm\0"s + std::string(40, 'q'),
              "/?\0"s,
              "a.b.mod\0abc"s,
              "S.S3MX\0"s + "s3m"};
    case testing::kHelp: {
      std::string self = testing::slurp("/proc/self/exe").substr(0, 4096);
      return {mz + "help\r\n", self + "tail",
              std::string("\x7f"
                          "ELF\x02\x01\x01",
                          7) +
                  std::string(120, '\0')};
    }
    case testing::kBanner:
      return {
          "Varnik DiZ Maker\0"
          "1997\0"
          "12345678"s,
          std::string(90, 'T') + "\0\0"s};
    default:
      return {};
  }
}

TEST(FuzzCorpus, GeneratedInputsMatchTheModel) {
  dos::testing::ScopedTempDir dir;
  std::mt19937 rng(19970417);
  const auto below = [&rng](std::size_t n) { return n == 0 ? 0 : rng() % n; };

  // Fatal reports of short files would flood the log.
  const int saved_stderr = ::dup(STDERR_FILENO);
  // They go to a file of the scratch directory (not the system's null device); the
  // cases run in a directory of their own below it, which each case empties.
  const int report_fd = ::open("REPORTS.LOG", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(report_fd, 0);
  ASSERT_EQ(::mkdir("CASES", 0700), 0);
  ASSERT_EQ(::chdir("CASES"), 0);
  ::dup2(report_fd, STDERR_FILENO);

  int runs = 0;
  std::vector<std::string> failures;
  for (int mode = 0; mode < testing::kModes; ++mode) {
    const int per_mode = mode == testing::kBanner ? 40 : 400;
    const std::vector<std::string> base = seeds(static_cast<testing::Mode>(mode));
    for (int k = 0; k < per_mode; ++k) {
      std::string input = base[below(base.size())];
      switch (below(4)) {
        case 0:  // cut near the end of what is needed
          input.resize(below(input.size() + 4));
          break;
        case 1:  // NULs set
          for (std::size_t n = below(6); n > 0 && !input.empty(); --n)
            input[below(input.size())] = '\0';
          break;
        case 2:  // random bytes, some grown
          for (std::size_t n = below(12); n > 0 && !input.empty(); --n) {
            input[below(input.size())] = static_cast<char>(rng());
          }
          for (std::size_t n = below(8); n > 0; --n) input.push_back(static_cast<char>(rng()));
          break;
        default:  // wholly random
          input.resize(below(80));
          for (char& c : input) c = static_cast<char>(rng());
      }
      std::string data = std::string(1, static_cast<char>(mode)) + input;
      const std::string problem =
          testing::run_fuzz_case(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
      ++runs;
      if (!problem.empty() && failures.size() < 10) {
        failures.push_back("mode " + std::to_string(mode) + ": " + problem);
      }
    }
  }
  ::dup2(saved_stderr, STDERR_FILENO);
  ::close(saved_stderr);
  ::close(report_fd);
  ASSERT_EQ(::chdir(".."), 0);
  EXPECT_EQ(runs, 6 * 400 + 40);
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

}  // namespace
}  // namespace describe
