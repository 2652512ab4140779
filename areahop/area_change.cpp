#include "area_change.h"

#include <sys/stat.h>

#include "command.h"
#include "dos_env.h"
#include "dos_error.h"
#include "dos_path.h"
#include "file_ops.h"
#include "shown_text.h"

namespace areahop {

namespace {

void run_through_comspec(const std::string& tail) {
  // A COMSPEC of blanks names no program either; the runner would hand the command to
  // /bin/sh then, and a directory is never run as shell text.
  const std::string comspec = dos::comspec();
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
  // The directory comes from the configuration and the map file: the sentence that
  // names it is made fit to show as a whole.
  const auto unreachable = [&dest](const std::string& sentence) {
    dest.problem = dos::shown_text(sentence);
    return dest;
  };
  const std::string head = "cannot change to \"" + dos_dir + "\": ";
  if (dos_dir.empty()) {
    return unreachable("cannot change directory: the area's directory is empty after remapping");
  }
  const dos::HostPath host = dos::to_host_path(dos_dir);
  if (host.error == dos::kInvalidDrive) {
    const char letter = dos::ascii_upper(dos_dir[0]);
    return unreachable(head + "drive " + letter + ": is not mapped (DOS_DRIVE_" + letter +
                       " is not set)");
  }
  if (host.error != 0 || host.path.empty()) {
    return unreachable(head + "path not found");
  }
  std::string path = host.path;
  if (path[0] != '/') path = dos::current_host_dir() + "/" + path;
  path = collapse_slashes(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return unreachable(head + "directory not found (" + path + ")");
  }
  if (!S_ISDIR(st.st_mode)) {
    return unreachable(head + "not a directory (" + path + ")");
  }
  dest.reachable = true;
  dest.host_dir = path;
  return dest;
}

}  // namespace areahop
