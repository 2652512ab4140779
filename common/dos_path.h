// DOS paths on a Linux file system: drive map, current drive and directories,
// case-insensitive lookup, split_path and change_dir.
//
// A drive letter "E:" reaches the host directory named by DOS_DRIVE_E; "\" reads as
// "/"; a path without a drive is a host path as it stands. Existing names are found
// case-insensitively, part by part, when the exact spelling does not exist: a part that
// exists as spelt costs one lstat, and only another spelling reads its directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dos {

// Letters a-z to A-Z; every other byte unchanged.
char ascii_upper(char c);
std::string ascii_upper(std::string_view text);

struct PathParts {
  std::string dir;   // up to and including the last "\", "/" or ":"
  std::string name;  // up to the first "."
  std::string ext;   // from that "." on, dot included
};

// Directory cut to 67, name to 8, extension to 4 characters; a cut part still consumes
// its whole length.
PathParts split_path(const std::string& path);
// The same parts, never cut.
PathParts split_path_whole(const std::string& path);

// The host path for a DOS path, with existing components matched case-insensitively.
// Components that do not exist are kept as spelt. Empty result with `error` set to 3
// (or 15 for an unmapped drive) when the drive cannot be reached.
struct HostPath {
  std::string path;
  int error = 0;
};
HostPath to_host_path(const std::string& dos_path);

// The DOS code for a host path that was not found: 2 when its directory exists, 3 when
// a directory part is missing.
int not_found_code(const std::string& host_path);

// The host directory of a mapped drive letter (A-Z, either case), or nothing.
std::optional<std::string> drive_root(char letter);

// Changes the current drive and/or directory the DOS way (error 15 for a drive that
// cannot be selected, 3 for a missing directory). The error is returned and also kept
// sticky: a later success does not clear it until change_dir_error() reads it.
int change_dir(const std::string& path);
int change_dir_error();

// The process's current host directory.
std::string current_host_dir();

// The drive state (current drive, per-drive directories, the sticky change_dir error
// and the directory a relative drive root is taken from) is built on first use, from
// the directory the program is in then: the programs make every change of directory
// through change_dir, which asks for the state first.
//
// For tests: the drive state as it is at the start of a program run in the current
// directory. The process's working directory is left as it is.
void reset_drive_state();

}  // namespace dos
