// Which menu file runpick shows: the one named on the command line when it exists,
// else "VC.MNU" or "NC.MNU" in the current directory ("VC.MNU" wins), else the same
// two in the program's own directory. Existence is the file probe.
#pragma once

#include <functional>
#include <string>

namespace runpick {

// The menu file to use, or empty when there is none anywhere. `program_directory`
// ends with its "/" (or is empty).
std::string find_menu_file(const std::string& named, const std::string& program_directory,
                           const std::function<bool(const std::string&)>& exists);

// The directory of the running program, from its real path, with the trailing "/".
std::string program_directory();

}  // namespace runpick
