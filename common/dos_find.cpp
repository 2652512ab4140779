/*
 * Finds the first directory entry that matches a DOS pattern, or the DOS code for why there is
 * none. A last part without wildcards is translated to a host path and tested directly with stat.
 * With wildcards, the directory part is translated and listed, and the matching names are sorted
 * and tried in turn until one is of an accepted kind. Both ways fill the caller's entry only on
 * success. The file probe is the same search with directories left out.
 */
#include "dos_find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "dos_error.h"
#include "dos_path.h"
#include "file_ops.h"

namespace dos {
namespace {

// For "a*bc" and "abbc" the star first takes nothing, "b" matches, then "c" meets the second "b".
// The matcher goes back, lets the star take one "b", and "bc" fits the rest. Earlier stars never
// need another try, since a later star can take whatever they leave over.
bool glob_match(const char* p, const char* n) {
  // Iterative matcher with one backtrack point for the last "*".
  const char* star = nullptr;
  const char* star_name = nullptr;
  while (*n != '\0') {
    if (*p == '*') {
      star = p++;
      star_name = n;
    } else if (*p == '?' || (*p != '\0' && ascii_upper(*p) == ascii_upper(*n))) {
      ++p;
      ++n;
    } else if (star != nullptr) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  // The name is used up, so only stars, which may stand for nothing, can be left in the pattern.
  return *p == '\0';
}

// DOS wildcards: "*" and "?" as in a shell pattern, without regard to case; as on DOS
// "NAME.*" also matches "NAME" without an extension and "NAME." matches only names
// that have none.
bool dos_match(const std::string& pattern, const std::string& name) {
  bool name_has_dot = name.find('.') != std::string::npos;
  std::size_t n = pattern.size();
  // "README.*" is tried as "README" here, and "*.*" as "*". A name with a dot goes on to the plain
  // match below.
  if (n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 && !name_has_dot &&
      glob_match(pattern.substr(0, n - 2).c_str(), name.c_str())) {
    return true;
  }
  if (n >= 1 && pattern.back() == '.' && pattern != "." && pattern != "..") {
    return !name_has_dot && glob_match(pattern.substr(0, n - 1).c_str(), name.c_str());
  }
  return glob_match(pattern.c_str(), name.c_str());
}

// stat follows links, so a link counts as what it points to. Devices, pipes and sockets are
// refused, and of the attribute bits only the directory bit is looked at.
bool eligible(const std::string& host, int attributes) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return false;  // a dangling link is no file
  if (S_ISREG(st.st_mode)) return true;
  return S_ISDIR(st.st_mode) && (attributes & kAttrDirectory) != 0;
}

// Works on the text alone: "./a" and "a" both become the current directory plus "/a", while ".."
// parts and links stay in the result.
std::string absolute(const std::string& host) {
  if (!host.empty() && host[0] == '/') return host;
  std::string cwd = current_host_dir();
  if (host.empty() || host == ".") return cwd;
  return cwd + (host.rfind("./", 0) == 0 ? host.substr(1) : "/" + host);
}

std::string base_name(std::string host) {
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  std::size_t slash = host.find_last_of('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

}  // namespace

int find_first(const std::string& pattern, int attributes, FoundEntry* found) {
  std::size_t cut = pattern.find_last_of("\\/");
  // In "E:*.BBS" the colon ends the directory part, so "E:" is translated alone and gives that
  // drive's current directory.
  if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
  std::string dir_part = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
  std::string last = pattern.substr(dir_part.size());
  // An empty pattern, or one that ends in a separator such as "SUB\", names no entry.
  if (last.empty()) return kFileNotFound;

  if (last.find_first_of("*?") == std::string::npos) {
    HostPath host = to_host_path(pattern);
    // An unmapped drive, error 15 in the path module, is reported as 3 by the search.
    if (host.error != kOk) return kPathNotFound;
    struct stat st;
    if (::stat(host.path.c_str(), &st) != 0) {
      return errno == ENOENT ? not_found_code(host.path) : kPathNotFound;
    }
    if (!eligible(host.path, attributes)) return kFileNotFound;
    if (found != nullptr) {
      found->host_path = absolute(host.path);
      found->name = base_name(host.path);
    }
    return kOk;
  }

  std::string dir = ".";
  if (!dir_part.empty()) {
    HostPath host = to_host_path(dir_part);
    if (host.error != kOk) return kPathNotFound;
    dir = host.path;
  }
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return kPathNotFound;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    // These would otherwise match "*" when directories are asked for.
    if (name == "." || name == "..") continue;
    if (dos_match(last, name)) names.push_back(name);
  }
  ::closedir(d);
  // readdir promises no order. Sorting by bytes makes the first match repeatable, with capitals
  // before small letters.
  std::sort(names.begin(), names.end());
  // The directory part "SUB\" keeps its slash after translation, while "." and a bare "E:" may
  // come without one.
  std::string prefix = dir.back() == '/' ? dir : dir + "/";
  for (const std::string& name : names) {
    std::string host = prefix + name;
    if (!eligible(host, attributes)) continue;
    if (found != nullptr) {
      found->name = name;
      found->host_path = absolute(host);
    }
    return kOk;
  }
  return kFileNotFound;
}

bool file_exists(const std::string& name) {
  return find_first(name, kAttrArchive) == kOk;
}

}  // namespace dos
