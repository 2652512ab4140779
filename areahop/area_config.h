// The ProBoard file-area configuration (FILECFG.PRO): records of 266 bytes with the
// area's name at offset 0 and its file directory at offset 160, 80 bytes each. A
// field's text is its non-zero bytes in order; an area without a directory is left
// out. Every area with a directory is kept, however many the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace areahop {

constexpr std::size_t kRecordSize = 266;
constexpr std::size_t kNameOffset = 0;
constexpr std::size_t kDirectoryOffset = 160;
constexpr std::size_t kFieldSize = 80;

struct AreaRecord {
  std::string area_name;       // at most 80 characters
  std::string area_directory;  // at most 80 characters, never empty in the table
  bool operator==(const AreaRecord&) const = default;
};

// The kept areas in file order; area k of the list is area_table[k - 1].
using AreaTable = std::vector<AreaRecord>;

// The text of a field: its non-zero bytes, in order.
std::string field_text(const std::uint8_t* field, std::size_t size);

// One 266-byte record; nothing when its directory field holds no text.
std::optional<AreaRecord> parse_area_record(const std::uint8_t* record);

// Reads the configuration file `name` (a DOS path) into `table`, replacing what it
// held, and returns the number of areas kept. A trailing partial record is not read.
// A file that cannot be opened or read ends the program with the run-time error
// report.
std::size_t read_areas(const std::string& name, AreaTable& table);

}  // namespace areahop
