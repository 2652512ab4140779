#include "linux_options.h"

#include <unistd.h>

#include "dos_env.h"
#include "dos_error.h"
#include "file_ops.h"

#ifndef BBS_VERSION
#define BBS_VERSION "0"
#endif

namespace dos {
namespace {

// The parameter number (as param_str counts) of the first one after "--"; 0 for none.
int g_first_operand = 0;

}  // namespace

std::string_view bbs_version() {
  return BBS_VERSION;
}

std::string version_line(const LinuxOptions& options) {
  const std::string package = "(bbstools " + std::string(bbs_version()) + ")";
  if (options.version.empty()) return options.program + " " + package;
  return options.program + " " + options.version + " " + package;
}

CommandLine handle_linux_options(const std::vector<std::string>& args,
                                 const LinuxOptions& options) {
  CommandLine result;
  bool ended = false;
  for (const std::string& arg : args) {
    if (ended || arg.rfind("--", 0) != 0) {
      result.params.push_back(arg);
      continue;
    }
    if (arg == "--") {
      ended = true;
      result.first_operand = result.params.size();
      continue;
    }
    if (arg == "--help") {
      std::string text;
      for (const std::string& line : options.help()) text += line + "\n";
      result.status = write_all(STDOUT_FILENO, text) ? 0 : 1;
      return result;
    }
    if (arg == "--version") {
      result.status = write_all(STDOUT_FILENO, version_line(options) + "\n") ? 0 : 1;
      return result;
    }
    std::string line = options.program + ": unknown option '" + arg + "'; usage: " + options.usage +
                       " (or --help, --version)\n";
    write_all(STDERR_FILENO, line);
    result.status = 2;
    return result;
  }
  if (!ended) result.first_operand = result.params.size();
  return result;
}

int start_program(int argc, char** argv, const LinuxOptions& options) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The program's own path is known before the help is asked for (describe reads its
  // help from behind its image).
  init_params(argc, argv);
  set_program_name(options.program);
  const CommandLine line = handle_linux_options(args, options);
  if (line.status >= 0) return line.status;
  // The first "--" is the one handle_linux_options took out: no other parameter
  // before it begins with "--".
  const bool ended = line.params.size() < args.size();
  std::vector<char*> kept(argv, argv + argc);
  if (ended) kept.erase(kept.begin() + 1 + static_cast<std::ptrdiff_t>(line.first_operand));
  init_params(static_cast<int>(kept.size()), kept.data());
  set_first_operand(ended ? static_cast<int>(line.first_operand) + 1 : 0);
  return -1;
}

bool is_operand(int index) {
  return g_first_operand > 0 && index >= g_first_operand;
}

void set_first_operand(int index) {
  g_first_operand = index;
}

bool is_help_form(int index) {
  if (is_operand(index)) return false;
  const std::string p = param_str(index);
  return p.size() == 2 && (p[0] == '-' || p[0] == '/') &&
         (p[1] == '?' || p[1] == 'h' || p[1] == 'H');
}

}  // namespace dos
