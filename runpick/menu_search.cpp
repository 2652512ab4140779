#include "menu_search.h"

#include "dos_env.h"
#include "dos_path.h"

namespace runpick {
namespace {

// "VC.MNU" is probed last, so it wins when both are there.
std::string probe_pair(const std::string& directory,
                       const std::function<bool(const std::string&)>& exists) {
  std::string found;
  if (exists(directory + "NC.MNU")) found = directory + "NC.MNU";
  if (exists(directory + "VC.MNU")) found = directory + "VC.MNU";
  return found;
}

}  // namespace

std::string find_menu_file(const std::string& named, const std::string& program_directory,
                           const std::function<bool(const std::string&)>& exists) {
  if (!named.empty() && exists(named)) return named;
  std::string found = probe_pair("", exists);
  if (found.empty()) found = probe_pair(program_directory, exists);
  return found;
}

std::string program_directory() {
  // The whole directory: it is used to reach a file, so it is never cut.
  return dos::split_path_whole(dos::param_str(0)).dir;
}

}  // namespace runpick
