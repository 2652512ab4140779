#include "area_map.h"

#include "dos_file.h"
#include "dos_find.h"

namespace areahop {

namespace {
constexpr std::size_t kMapLineCapacity = 255;
}

std::string upper_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::optional<MapPair> parse_map_line(const std::string& line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return MapPair{upper_ascii(line.substr(0, eq)), upper_ascii(line.substr(eq + 1))};
}

void read_map(const std::string& name, MapTable& table) {
  table.clear();
  if (name.empty() || !dos::file_exists(name)) return;
  dos::TextFile file;
  file.open_read(name);
  while (!file.at_eof()) {
    const std::string line = file.read_line(kMapLineCapacity);
    if (!line.empty() && line[0] == ';') continue;
    auto rule = parse_map_line(line);
    // An empty FROM would match every directory; such a rule never applies.
    if (rule && !rule->from_prefix.empty()) table.push_back(std::move(*rule));
  }
  file.close();
}

std::string remap_directory(const std::string& directory, const MapTable& table) {
  for (const MapPair& rule : table) {
    if (rule.from_prefix.empty()) continue;
    if (directory.compare(0, rule.from_prefix.size(), rule.from_prefix) == 0) {
      return rule.to_prefix + directory.substr(rule.from_prefix.size());
    }
  }
  return directory;
}

}  // namespace areahop
