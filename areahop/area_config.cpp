#include "area_config.h"

#include <array>

#include "dos_file.h"

namespace areahop {

std::string field_text(const std::uint8_t* field, std::size_t size) {
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    // A zero byte ends nothing: it is only passed over.
    if (field[i] != 0) text.push_back(static_cast<char>(field[i]));
  }
  return text;
}

std::optional<AreaRecord> parse_area_record(const std::uint8_t* record) {
  AreaRecord area;
  area.area_directory = field_text(record + kDirectoryOffset, kFieldSize);
  if (area.area_directory.empty()) return std::nullopt;
  area.area_name = field_text(record + kNameOffset, kFieldSize);
  return area;
}

std::size_t read_areas(const std::string& name, AreaTable& table) {
  table.clear();
  dos::RecordFile file;
  file.open_read(name, kRecordSize);
  // The size counts whole records only, so the bytes after the last one are never read.
  const std::uint64_t records = file.size();
  std::array<std::uint8_t, kRecordSize> record{};
  for (std::uint64_t i = 0; i < records; ++i) {
    file.read(record.data());
    if (auto area = parse_area_record(record.data())) table.push_back(std::move(*area));
  }
  file.close();
  return table.size();
}

}  // namespace areahop
