// Arbitrary bytes through the two readers, from a fixed-seed generator so every run
// sees the same corpus: no crash, no hang, and results that fit the bytes.
#include <gtest/gtest.h>

#include <random>

#include "areahop_test_support.h"
#include "test_support.h"

namespace areahop {
namespace {

// Bytes drawn mostly from `alphabet`, sometimes any byte at all.
std::string blob(std::mt19937& rng, std::size_t max_size, const std::string& alphabet) {
  std::uniform_int_distribution<std::size_t> size_of(0, max_size);
  std::uniform_int_distribution<int> pick(0, 99);
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> any(0, 255);
  std::string out(size_of(rng), '\0');
  for (char& c : out) c = pick(rng) < 85 ? alphabet[letter(rng)] : static_cast<char>(any(rng));
  return out;
}

TEST(GeneratedCorpus, ConfigurationBytes) {
  dos::testing::ScopedTempDir dir;
  std::mt19937 rng(20240601);
  const std::string alphabet = std::string(6, '\0') + "AZaz09:\\ \xff\x1a\r\n";
  // Sizes around the record boundaries matter most; some files are whole records.
  for (int i = 0; i < 300; ++i) {
    std::string bytes = blob(rng, 4 * kRecordSize + 20, alphabet);
    if (i % 3 == 0) bytes.resize(bytes.size() / kRecordSize * kRecordSize);
    // Some directory fields blank, so that areas are dropped among kept ones.
    for (std::size_t at = kDirectoryOffset; i % 2 == 1 && at + kFieldSize <= bytes.size();
         at += 2 * kRecordSize) {
      bytes.replace(at, kFieldSize, kFieldSize, '\0');
    }
    ASSERT_EQ(testing::check_config(dir.path(), bytes), "") << "case " << i;
  }
}

TEST(GeneratedCorpus, MapBytes) {
  dos::testing::ScopedTempDir dir;
  std::mt19937 rng(19970401);
  const std::string alphabet = std::string("===;;\r\r\n\x1a  \\:aAzZ") + '\0' + "\xe4";
  for (int i = 0; i < 300; ++i) {
    std::string bytes = blob(rng, i % 10 == 0 ? 2000 : 200, alphabet);
    // Some lines longer than the 255 characters a line keeps.
    if (i % 7 == 0)
      bytes.insert(bytes.size() / 2, std::string(300, 'x') + "=" + std::string(10, 'y'));
    ASSERT_EQ(testing::check_map(dir.path(), bytes), "") << "case " << i;
  }
}

}  // namespace
}  // namespace areahop
