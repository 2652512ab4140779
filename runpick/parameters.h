// The command line of runpick: a menu file and options, in any order. An option
// begins with "-", "/" or "\" and is picked by its second character: "?", "h" or "H"
// ask for the help text, "F" or "f" gives the file for the "!" macros ("/F:name"),
// any other character is ignored. A parameter that begins with "?" asks for help.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "macros.h"

namespace runpick {

struct Parameters {
  bool help = false;      // the help text was asked for: nothing after it was read
  std::string menu_file;  // the last parameter that is no option; empty when none
  MacroValues macros;     // from the last "/F:" option; empty without one
};

// Parses `params` (parameters 1..n). On Linux an absolute path begins with "/", the
// option character: a parameter that begins with "/" and that `exists` finds is taken
// as a menu file name ("/home/me/VC.MNU" would otherwise read as the help option "h").
// Parameters from index `first_operand` (0-based) on came after "--": each is a menu
// file name, whatever it begins with.
Parameters parse_parameters(const std::vector<std::string>& params,
                            const std::function<bool(const std::string&)>& exists,
                            std::size_t first_operand = static_cast<std::size_t>(-1));

// Parameters 1..param_count() of the running program.
std::vector<std::string> program_parameters();

// The 0-based index in program_parameters() of the first one after "--".
std::size_t program_first_operand();

}  // namespace runpick
