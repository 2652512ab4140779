// Helpers for areahop's tests, its benchmark and its fuzz target. Header-only.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "area_config.h"
#include "area_map.h"
#include "test_support.h"

namespace areahop::testing {

// A command interpreter for the tests: a shell script that records each call's
// arguments, one line per call, as "[arg][arg]...", and is set as COMSPEC while the
// recorder lives.
class ComspecRecorder {
 public:
  explicit ComspecRecorder(const std::string& dir)
      : script_(dir + "/command.sh"), log_(dir + "/command.log") {
    dos::testing::write_file(script_,
                             "#!/bin/sh\n"
                             "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" +
                                 log_ + "'\necho >> '" + log_ + "'\n");
    ::chmod(script_.c_str(), 0755);
    dos::testing::write_file(log_, "");
    const char* old = std::getenv("COMSPEC");
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    ::setenv("COMSPEC", script_.c_str(), 1);
  }
  ~ComspecRecorder() {
    if (had_old_) {
      ::setenv("COMSPEC", old_.c_str(), 1);
    } else {
      ::unsetenv("COMSPEC");
    }
  }
  ComspecRecorder(const ComspecRecorder&) = delete;
  ComspecRecorder& operator=(const ComspecRecorder&) = delete;

  // The recorded calls, one string per call.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    std::istringstream in(dos::testing::read_file(log_));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  std::string script_;
  std::string log_;
  std::string old_;
  bool had_old_ = false;
};

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_old_) {
      ::setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_old_ = false;
};

// Builds FILECFG.PRO contents for the tests and the benchmark: records of 266 bytes
// with the name field at 0 and the directory field at 160.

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

// Checks shared by the libFuzzer target and the generated-corpus test: arbitrary bytes
// are written as a configuration file or a map file, read back through the real
// readers, and the result is held against what the bytes allow. Each check returns
// an empty string when all holds, otherwise what went wrong.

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

}  // namespace areahop::testing
