// Changing to a chosen area: the directory is remapped, the three DOS commands go to
// the command interpreter named by COMSPEC (when it names one), and the directory is
// translated to a host directory that the caller's shell can change to.
#pragma once

#include <string>
#include <string_view>

#include "area_config.h"
#include "area_map.h"

namespace areahop {

// The three command tails for directory `d`: "/C E:", "/C CD\", "/C CD E:\FILES".
// The first character of `d` is taken as the drive letter whatever it is.
struct AreaCommands {
  std::string select_drive;
  std::string to_root;
  std::string to_directory;
};
AreaCommands area_commands(const std::string& d);

// Remaps the directory of area k (1-based) and, when COMSPEC names a program, runs the
// three commands through it, reading COMSPEC anew before each. With COMSPEC empty
// nothing runs: the directory is never handed to /bin/sh. Returns the remapped
// directory, whole. An empty remapped directory runs nothing.
std::string change_to_area(const AreaTable& areas, const MapTable& map, int k);

// Where the caller's shell is to go: an absolute host directory, or the reason why the
// DOS directory cannot be reached.
struct Destination {
  bool reachable = false;
  std::string host_dir;
  std::string problem;  // a whole sentence naming the directory, fit to show (dos::shown_text)
};
Destination resolve_directory(const std::string& dos_dir);

}  // namespace areahop
