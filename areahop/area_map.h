// The map file: rules "FROM=TO" that rewrite the beginning of an area's directory
// before areahop changes to it. Lines beginning with ";" are comments; a line without
// "=" and a rule with an empty FROM are passed over. Both texts are upper-cased when
// read (a-z only) and kept as they stand otherwise, blanks included. The first rule
// whose FROM begins the directory, case counting, wins.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace areahop {

struct MapPair {
  std::string from_prefix;
  std::string to_prefix;
  bool operator==(const MapPair&) const = default;
};

// The rules in file order; every rule of the file is kept.
using MapTable = std::vector<MapPair>;

// The rule of one line: the text before the first "=" and the text after it, both
// upper-cased. Nothing for a line without "=".
std::optional<MapPair> parse_map_line(const std::string& line);

// Reads the map file `name` (a DOS path) into `table`, replacing what it held. A name
// that is empty or that the file probe does not find leaves the table empty. Lines
// are read with the DOS text-file rules, except that a lone LF ends a line as well,
// and cut to 255 characters.
void read_map(const std::string& name, MapTable& table);

// `directory` with the FROM of the first matching rule replaced by its TO, or
// unchanged when no rule matches.
std::string remap_directory(const std::string& directory, const MapTable& table);

}  // namespace areahop
