// Directory search and the file probe.
#pragma once

#include <string>

namespace dos {

// Attribute bits of the directory search.
enum : int {
  kAttrReadOnly = 1,
  kAttrHidden = 2,
  kAttrSystem = 4,
  kAttrVolume = 8,
  kAttrDirectory = 16,
  kAttrArchive = 32,
};

struct FoundEntry {
  std::string name;       // the name as stored on the disk
  std::string host_path;  // the full host path of the entry
};

// Searches for `pattern` (DOS path, "*" and "?" matching case-insensitively in the
// last part). Returns 0 and fills `found` when an entry matched, otherwise 2 or 3
// (18 "no more files" is not used: the first match is all the programs need).
// Ordinary files, and links to them, always count; directories only with bit 16.
int find_first(const std::string& pattern, int attributes, FoundEntry* found = nullptr);

// The file probe: true when find_first(name, 32) finds an ordinary file.
bool file_exists(const std::string& name);

}  // namespace dos
