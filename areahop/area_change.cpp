#include "area_change.h"

#include <sys/stat.h>

#include <cctype>

#include "command.h"
#include "dos_env.h"
#include "dos_error.h"
#include "dos_path.h"

namespace areahop {

namespace {

void run_through_comspec(const std::string& tail) {
  // A COMSPEC of blanks names no program either; the runner would hand the command to
  // /bin/sh then, and a directory is never run as shell text.
  const std::string comspec = dos::get_env("COMSPEC");
  if (comspec.find_first_not_of(" \t") != std::string::npos) dos::run_command(comspec, tail);
}

std::string collapse_slashes(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace

AreaCommands area_commands(const std::string& d) {
  AreaCommands c;
  c.select_drive = std::string("/C ") + (d.empty() ? std::string() : d.substr(0, 1)) + ":";
  c.to_root = "/C CD\\";
  c.to_directory = "/C CD " + d;
  return c;
}

std::string change_to_area(const AreaTable& areas, const MapTable& map, int k) {
  const std::string d =
      remap_directory(areas.at(static_cast<std::size_t>(k - 1)).area_directory, map);
  if (d.empty()) return d;
  const AreaCommands commands = area_commands(d);
  run_through_comspec(commands.select_drive);
  run_through_comspec(commands.to_root);
  run_through_comspec(commands.to_directory);
  return d;
}

Destination resolve_directory(const std::string& dos_dir) {
  Destination dest;
  const std::string head = "cannot change to \"" + dos_dir + "\": ";
  if (dos_dir.empty()) {
    dest.problem = "cannot change directory: the area's directory is empty after remapping";
    return dest;
  }
  const dos::HostPath host = dos::to_host_path(dos_dir);
  if (host.error == dos::kInvalidDrive) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dos_dir[0])));
    dest.problem =
        head + "drive " + letter + ": is not mapped (DOS_DRIVE_" + letter + " is not set)";
    return dest;
  }
  if (host.error != 0 || host.path.empty()) {
    dest.problem = head + "path not found";
    return dest;
  }
  std::string path = host.path;
  if (path[0] != '/') path = dos::current_host_dir() + "/" + path;
  path = collapse_slashes(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    dest.problem = head + "directory not found (" + path + ")";
    return dest;
  }
  if (!S_ISDIR(st.st_mode)) {
    dest.problem = head + "not a directory (" + path + ")";
    return dest;
  }
  dest.reachable = true;
  dest.host_dir = path;
  return dest;
}

}  // namespace areahop
