// Checks shared by the libFuzzer target and the generated-corpus test: arbitrary bytes
// are written as a configuration file or a map file, read back through the real
// readers, and the result is held against what the bytes allow. Each check returns
// an empty string when all holds, otherwise what went wrong.
#pragma once

#include <cstdio>
#include <string>

#include "area_config.h"
#include "area_map.h"

namespace areahop::robustness {

inline bool write_host_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

inline std::string check_config(const std::string& dir, const std::string& bytes) {
  const std::string path = dir + "/FUZZ.PRO";
  if (!write_host_file(path, bytes)) return "cannot write " + path;
  AreaTable table;
  const std::size_t count = read_areas(path, table);
  if (count != table.size()) return "count differs from the table";
  // The areas the bytes hold: every whole record whose directory field has a non-zero
  // byte, in file order.
  std::size_t expected = 0;
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    const std::string dir_field = bytes.substr(at + kDirectoryOffset, kFieldSize);
    if (dir_field.find_first_not_of('\0') == std::string::npos) continue;
    if (expected >= table.size()) return "an area is missing";
    const AreaRecord& a = table[expected];
    std::string name, directory;
    for (char c : bytes.substr(at + kNameOffset, kFieldSize)) {
      if (c != '\0') name.push_back(c);
    }
    for (char c : dir_field) {
      if (c != '\0') directory.push_back(c);
    }
    if (a.area_name != name || a.area_directory != directory) {
      return "area " + std::to_string(expected + 1) + " read wrongly";
    }
    ++expected;
  }
  if (expected != table.size()) return "more areas than records with a directory";
  return "";
}

inline bool has_lower(const std::string& s) {
  for (char c : s) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

inline std::string check_map(const std::string& dir, const std::string& bytes) {
  const std::string path = dir + "/FUZZ.MAP";
  if (!write_host_file(path, bytes)) return "cannot write " + path;
  MapTable table;
  read_map(path, table);
  std::size_t line_ends = 1;
  for (char c : bytes) {
    if (c == '\r' || c == '\n') ++line_ends;
  }
  if (table.size() > line_ends) return "more rules than lines";
  for (const MapPair& rule : table) {
    if (rule.from_prefix.empty()) return "a rule with an empty prefix was kept";
    if (rule.from_prefix.find('=') != std::string::npos) return "a prefix holds \"=\"";
    if (has_lower(rule.from_prefix) || has_lower(rule.to_prefix))
      return "a rule is not upper-cased";
    if (rule.from_prefix.size() + rule.to_prefix.size() + 1 > 255) return "a line longer than 255";
    if (rule.from_prefix[0] == ';') return "a comment became a rule";
    if ((rule.from_prefix + rule.to_prefix).find('\n') != std::string::npos)
      return "a rule holds an LF";
    // Each rule rewrites its own prefix; the first rule whose prefix matches wins.
    const std::string directory = rule.from_prefix + "\\TAIL";
    const std::string remapped = remap_directory(directory, table);
    bool earlier = false;
    for (const MapPair& other : table) {
      if (&other == &rule) break;
      if (directory.compare(0, other.from_prefix.size(), other.from_prefix) == 0) earlier = true;
    }
    if (!earlier && remapped != rule.to_prefix + "\\TAIL") return "a rule did not apply";
  }
  return "";
}

}  // namespace areahop::robustness
