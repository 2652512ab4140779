#include "parameters.h"

#include "dos_env.h"
#include "linux_options.h"

namespace runpick {
namespace {

bool is_option_character(char c) {
  return c == '-' || c == '/' || c == '\\';
}

}  // namespace

Parameters parse_parameters(const std::vector<std::string>& params,
                            const std::function<bool(const std::string&)>& exists,
                            std::size_t first_operand) {
  Parameters result;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::string& p = params[i];
    if (i >= first_operand) {
      result.menu_file = p;
      continue;
    }
    if (!p.empty() && p[0] == '?') {
      result.help = true;
      return result;
    }
    // The probe reads "*" and "?" as wildcards: "/?" must stay the help option even
    // where a file of one character lies in the root directory.
    const bool absolute_file =
        !p.empty() && p[0] == '/' && p.find_first_of("*?") == std::string::npos && exists(p);
    if (!p.empty() && is_option_character(p[0]) && !absolute_file) {
      const char option = p.size() > 1 ? p[1] : '\0';
      if (option == '?' || option == 'h' || option == 'H') {
        result.help = true;
        return result;
      }
      if (option == 'F' || option == 'f') {
        // The third character, normally ":", is skipped without a look at it.
        result.macros = make_macro_values(p.size() > 3 ? p.substr(3) : std::string());
      }
      continue;
    }
    result.menu_file = p;
  }
  return result;
}

std::vector<std::string> program_parameters() {
  std::vector<std::string> params;
  const int count = dos::param_count();
  params.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (int i = 1; i <= count; ++i) params.push_back(dos::param_str(i));
  return params;
}

std::size_t program_first_operand() {
  const int count = dos::param_count();
  for (int i = 1; i <= count; ++i) {
    if (dos::is_operand(i)) return static_cast<std::size_t>(i - 1);
  }
  return static_cast<std::size_t>(-1);
}

}  // namespace runpick
