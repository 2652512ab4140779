#include "area_map.h"

#include <algorithm>

#include "dos_file.h"
#include "dos_find.h"
#include "file_ops.h"

namespace areahop {

namespace {
constexpr std::size_t kMapLineCapacity = 255;
// What one read takes before the line is split at its LFs; the rest of a longer line
// is skipped.
constexpr std::size_t kMapReadCapacity = std::size_t{1} << 20;

void add_rule(const std::string& line, MapTable& table) {
  if (!line.empty() && line[0] == ';') return;
  auto rule = parse_map_line(line);
  // An empty FROM would match every directory; such a rule never applies.
  if (rule && !rule->from_prefix.empty()) table.push_back(std::move(*rule));
}
}  // namespace

std::optional<MapPair> parse_map_line(const std::string& line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return MapPair{dos::ascii_upper(std::string_view(line).substr(0, eq)),
                 dos::ascii_upper(std::string_view(line).substr(eq + 1))};
}

void read_map(const std::string& name, MapTable& table) {
  table.clear();
  if (name.empty() || !dos::file_exists(name)) return;
  dos::TextFile file;
  file.open_read(name);
  while (!file.at_eof()) {
    // A lone LF ends a rule too: no DOS directory holds one, and a map file written on
    // Linux has no CRs (its LFs would otherwise end up inside the replacement). Each
    // piece keeps its first 255 characters.
    const std::string text = file.read_line(kMapReadCapacity);
    for (std::size_t start = 0;;) {
      const std::size_t lf = text.find('\n', start);
      const std::size_t end = lf == std::string::npos ? text.size() : lf;
      add_rule(text.substr(start, std::min(end - start, kMapLineCapacity)), table);
      if (lf == std::string::npos) break;
      start = lf + 1;
    }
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
