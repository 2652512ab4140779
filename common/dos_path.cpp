#include "dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "dos_error.h"
#include "posix_file.h"

namespace dos {

char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

namespace {

// The drive state, built on first use. Every change of directory the programs make
// goes through this module and asks for the state first, so the start directory is
// the one the program started in.
struct DriveState {
  // The working directory the program started in. A drive mapped to a relative host
  // directory (DOS_DRIVE_E=bbs) is taken from there, wherever the program has moved
  // since: otherwise the drive's root would move with every change of directory.
  std::string start_dir = current_host_dir();
  // The drive selected by change_dir; none until a program selects one, and paths
  // without a drive are host paths then.
  std::optional<char> drive;
  // The remembered current directory (a host path) of each drive that is not the
  // current one; the current drive's directory is the process's working directory.
  std::map<char, std::string> drive_dir;
  int sticky_error = kOk;
};

DriveState& drive_state() {
  static DriveState state;
  return state;
}

bool same_name_ignoring_case(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

bool has_drive(const std::string& s) {
  return s.size() >= 2 && s[1] == ':' &&
         ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'));
}

std::string backslashes_to_slashes(std::string s) {
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

std::string join(const std::string& base, const std::string& rest) {
  std::size_t skip = 0;
  while (skip < rest.size() && rest[skip] == '/') ++skip;
  if (skip == rest.size()) {
    if (rest.empty() || (!base.empty() && base.back() == '/')) return base;
    return base + "/";
  }
  if (base.empty()) return rest.substr(skip);
  if (base.back() == '/') return base + rest.substr(skip);
  return base + "/" + rest.substr(skip);
}

// The entry of `dir` whose name equals `name` ignoring case; the first in byte order
// when several do, so the choice does not depend on the directory's order.
std::string find_ignoring_case(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return "";
  std::string best;
  while (dirent* e = ::readdir(d)) {
    if (same_name_ignoring_case(name, e->d_name) && (best.empty() || best > e->d_name)) {
      best = e->d_name;
    }
  }
  ::closedir(d);
  return best;
}

// Walks a host path part by part; a part that does not exist as spelt is looked up
// ignoring case. From the first part that is not found at all the rest stays as spelt.
std::string resolve_ignoring_case(const std::string& path) {
  if (path.empty()) return path;
  std::string out;
  std::size_t i = 0;
  if (path[0] == '/') {
    out = "/";
    while (i < path.size() && path[i] == '/') ++i;
  }
  bool looking = true;
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(i, end - i);
    i = end;
    while (i < path.size() && path[i] == '/') ++i;
    if (part.empty()) continue;
    std::string candidate = join(out, part);
    if (looking && part != "." && part != "..") {
      struct stat st;
      if (::lstat(candidate.c_str(), &st) != 0) {
        std::string found = find_ignoring_case(out, part);
        if (found.empty()) {
          looking = false;
        } else {
          candidate = join(out, found);
        }
      }
    }
    out = candidate;
  }
  if (path.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

std::string drive_directory(char letter, const std::string& root) {
  const DriveState& drives = drive_state();
  if (drives.drive && *drives.drive == letter) return current_host_dir();
  auto it = drives.drive_dir.find(letter);
  return it != drives.drive_dir.end() ? it->second : root;
}

int chdir_host(const std::string& host) {
  if (host.empty()) return kPathNotFound;
  if (::chdir(host.c_str()) == 0) return kOk;
  return errno == EACCES ? kAccessDenied : kPathNotFound;
}

int select_drive(char letter) {
  DriveState& drives = drive_state();
  std::optional<std::string> root = drive_root(letter);
  if (!root) return kInvalidDrive;
  if (drives.drive && *drives.drive == letter) return kOk;
  std::string here = current_host_dir();
  std::string target = drive_directory(letter, *root);
  if (::chdir(target.c_str()) != 0) {
    // The remembered directory may have gone; the drive's root is the way back in.
    if (target == *root || ::chdir(root->c_str()) != 0) return kInvalidDrive;
  }
  if (drives.drive) drives.drive_dir[*drives.drive] = here;
  drives.drive_dir.erase(letter);
  drives.drive = letter;
  return kOk;
}

PathParts split_raw(const std::string& path) {
  PathParts parts;
  std::size_t last = path.find_last_of("\\/:");
  std::size_t name_start = last == std::string::npos ? 0 : last + 1;
  parts.dir = path.substr(0, name_start);
  std::size_t dot = path.find('.', name_start);
  if (dot == std::string::npos) {
    parts.name = path.substr(name_start);
  } else {
    parts.name = path.substr(name_start, dot - name_start);
    parts.ext = path.substr(dot);
  }
  return parts;
}

}  // namespace

PathParts split_path(const std::string& path) {
  PathParts parts = split_raw(path);
  if (parts.dir.size() > 67) parts.dir.resize(67);
  if (parts.name.size() > 8) parts.name.resize(8);
  if (parts.ext.size() > 4) parts.ext.resize(4);
  return parts;
}

PathParts split_path_whole(const std::string& path) {
  return split_raw(path);
}

std::optional<std::string> drive_root(char letter) {
  char l = ascii_upper(letter);
  if (l < 'A' || l > 'Z') return std::nullopt;
  std::string var = std::string("DOS_DRIVE_") + l;
  const char* value = std::getenv(var.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::string root(value);
  if (root[0] != '/') {
    root = join(drive_state().start_dir, root);
    std::string real;
    if (real_path(root, &real) == 0) root = real;
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

HostPath to_host_path(const std::string& dos_path) {
  std::string s = backslashes_to_slashes(dos_path);
  if (!has_drive(s)) return HostPath{resolve_ignoring_case(s), kOk};
  char letter = ascii_upper(s[0]);
  std::optional<std::string> root = drive_root(letter);
  if (!root) return HostPath{"", kInvalidDrive};
  std::string rest = s.substr(2);
  std::string base = (!rest.empty() && rest[0] == '/') ? *root : drive_directory(letter, *root);
  return HostPath{resolve_ignoring_case(join(base, rest)), kOk};
}

int not_found_code(const std::string& host_path) {
  std::string p = host_path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::size_t slash = p.find_last_of('/');
  std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  struct stat st;
  if (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kFileNotFound;
  return kPathNotFound;
}

int change_dir(const std::string& path) {
  DriveState& drives = drive_state();  // before the first change of directory
  int err = kOk;
  std::string s = backslashes_to_slashes(path);
  if (has_drive(s)) {
    err = select_drive(ascii_upper(s[0]));
    if (err == kOk && s.size() > 2) {
      HostPath host = to_host_path(s);
      err = host.error != kOk ? host.error : chdir_host(host.path);
    }
  } else if (s.empty()) {
    err = kPathNotFound;
  } else {
    err = chdir_host(to_host_path(s).path);
  }
  if (err != kOk && drives.sticky_error == kOk) drives.sticky_error = err;
  return drives.sticky_error;
}

int change_dir_error() {
  DriveState& drives = drive_state();
  int err = drives.sticky_error;
  drives.sticky_error = kOk;
  return err;
}

std::string current_host_dir() {
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return "";
  std::string dir(cwd);
  std::free(cwd);
  return dir;
}

void reset_drive_state() {
  drive_state() = DriveState{};
}

}  // namespace dos
