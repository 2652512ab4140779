/*
 * Checks how 266-byte configuration records become the area table, first one record at a time
 * through parse_area_record, then as whole files through read_areas. The records are strings put
 * together by the shared test helpers. The file tests write them to a temporary directory and open
 * them there by bare name.
 */
#include "area_config.h"

#include <gtest/gtest.h>

#include "areahop_test_support.h"
#include "dos_error.h"
#include "test_support.h"

namespace areahop {
namespace {

using testing::field;
using testing::record;
using testing::record_of;

// Built by count, since a std::string made from the literal "\0" would end at the zero byte and be
// empty.
const std::string kZ(1, '\0');

struct RecordCase {
  const char* what;
  std::string bytes;
  std::optional<AreaRecord> expected;
};

TEST(ParseAreaRecord, ReadsFieldsAsTheirNonZeroBytes) {
  // A full field has no zero byte after its text, so only the field size of 80 can stop the
  // reader.
  const std::string full80(80, 'N');
  const std::vector<RecordCase> cases = {
      {"plain", record_of("Utilities", "E:\\FILES\\UTIL"),
       AreaRecord{"Utilities", "E:\\FILES\\UTIL"}},
      {"zero bytes between letters",
       record(field("U" + kZ + kZ + "T" + kZ + "IL", 3), field(kZ + "E:\\" + kZ + "X", 70)),
       AreaRecord{"UTIL", "E:\\X"}},
      {"all-zero directory", record(field("Gone"), field("")), std::nullopt},
      {"empty name, directory kept", record(field(""), field("D:\\")), AreaRecord{"", "D:\\"}},
      {"full fields", record(field(full80), field(std::string(80, 'D'))),
       AreaRecord{full80, std::string(80, 'D')}},
      {"high bytes kept", record_of("\xb0\xdb", "C:\\\x81"), AreaRecord{"\xb0\xdb", "C:\\\x81"}},
  };
  for (const auto& c : cases) {
    // parse_area_record gets a bare pointer and reads up to byte 239 without a length to check, so
    // a wrongly built record must stop the test here.
    ASSERT_EQ(c.bytes.size(), kRecordSize) << c.what;
    EXPECT_EQ(parse_area_record(reinterpret_cast<const std::uint8_t*>(c.bytes.data())), c.expected)
        << c.what;
  }
}

TEST(ParseAreaRecord, IgnoresTheUnusedBytes) {
  // The filler of the unused fields is text-like: a reader that strayed into them
  // would pick it up.
  const std::string r = record(field("A"), field("B"), 'Q');
  const auto area = parse_area_record(reinterpret_cast<const std::uint8_t*>(r.data()));
  ASSERT_TRUE(area);
  EXPECT_EQ(area->area_name, "A");
  EXPECT_EQ(area->area_directory, "B");
}

class ReadAreas : public ::testing::Test {
 protected:
  AreaTable read(const std::string& contents) {
    dos::testing::write_file(dir_.path() + "/FILECFG.PRO", contents);
    // Starts with a stale entry, so a read_areas that appended instead of replacing would show in
    // every test that uses this helper.
    AreaTable table{{"stale", "X:\\"}};
    const std::size_t count = read_areas("FILECFG.PRO", table);
    EXPECT_EQ(count, table.size());
    return table;
  }
  dos::testing::ScopedTempDir dir_;
};

TEST_F(ReadAreas, FilesWithoutWholeRecordsHoldNoAreas) {
  EXPECT_TRUE(read("").empty());
  // 265 bytes: a directory in the place of record 1 but no whole record.
  EXPECT_TRUE(read(record_of("A", "C:\\A").substr(0, kRecordSize - 1)).empty());
}

TEST_F(ReadAreas, DropsEmptyDirectoriesAndReadsEachRecordFromItsPlace) {
  // 200 bytes reach 40 bytes into the directory field at offset 160, enough to hold C:\PART. The
  // area would therefore appear if the partial record were read.
  const std::string partial = record_of("Partial", "C:\\PART").substr(0, 200);
  const AreaTable table = read(record_of("One", "C:\\ONE") + record(field("Two"), field("")) +
                               record_of("Three", "C:\\THREE") + partial);
  EXPECT_EQ(table, (AreaTable{{"One", "C:\\ONE"}, {"Three", "C:\\THREE"}}));
}

TEST_F(ReadAreas, KeepsEveryAreaBeyondThreeHundred) {
  std::string contents;
  for (int i = 1; i <= 305; ++i)
    contents += record_of("Area " + std::to_string(i), "C:\\" + std::to_string(i));
  const AreaTable table = read(contents);
  ASSERT_EQ(table.size(), 305u);
  // Element 300 is area 301, the first one past three hundred.
  EXPECT_EQ(table[300].area_name, "Area 301");
  EXPECT_EQ(table.back().area_directory, "C:\\305");
}

TEST_F(ReadAreas, FindsTheFileCaseInsensitively) {
  dos::testing::write_file(dir_.path() + "/filecfg.pro", record_of("A", "C:\\A"));
  AreaTable table;
  EXPECT_EQ(read_areas("FILECFG.PRO", table), 1u);
}

TEST_F(ReadAreas, MissingFileIsFatalWithCodeTwo) {
  AreaTable table;
  try {
    read_areas("NOWHERE.PRO", table);
    // FAIL returns from the test and throws nothing, so the handler below sees just the exit of
    // read_areas. Code 2 is the DOS error for a file not found.
    FAIL() << "no fatal error";
  } catch (const dos::ProgramExit& e) {
    EXPECT_EQ(e.code, 2);
  }
}

}  // namespace
}  // namespace areahop
