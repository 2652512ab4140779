// Builds FILECFG.PRO contents for the tests and the benchmark: records of 266 bytes
// with the name field at 0 and the directory field at 160.
#pragma once

#include <string>
#include <vector>

#include "area_config.h"

namespace areahop::testing {

// A field of 80 bytes: `bytes` at `at`, zero bytes everywhere else. `bytes` may hold
// zero bytes of its own.
inline std::string field(const std::string& bytes, std::size_t at = 0) {
  std::string f(kFieldSize, '\0');
  f.replace(at, bytes.size(), bytes);
  return f.substr(0, kFieldSize);
}

// One record; the unused bytes are filled with `filler` so a reader that looks at them
// shows.
inline std::string record(const std::string& name_field, const std::string& directory_field,
                          char filler = '\x7f') {
  std::string r(kRecordSize, filler);
  r.replace(kNameOffset, kFieldSize, name_field);
  r.replace(kDirectoryOffset, kFieldSize, directory_field);
  return r;
}

inline std::string record_of(const std::string& name, const std::string& directory) {
  return record(field(name), field(directory));
}

inline std::string config_of(const std::vector<AreaRecord>& areas) {
  std::string out;
  for (const AreaRecord& a : areas) out += record_of(a.area_name, a.area_directory);
  return out;
}

}  // namespace areahop::testing
