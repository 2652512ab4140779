/*
 * Keeps one process-wide copy of the command line and answers queries about it, the environment
 * and the local date. init_params or set_params fills the shared record, replacing what was there;
 * until then there are no parameters. The program's own path is worked out on the first
 * param_str(0) and then reused.
 */
#include "dos_env.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>

#include "dos_path.h"
#include "posix_file.h"

namespace dos {
namespace {

// The command line as init_params or set_params gave it.
struct CommandLine {
  std::vector<std::string> params;
  std::string program_path;
  std::string argv0;
  bool program_path_known = false;
};
CommandLine command_line;

// Prefers the /proc link. Failing that, a relative argv0 is joined to the directory current at the
// time of the call: "bin/x" in /home gives "/home/bin/x".
std::string own_executable(const char* argv0) {
  std::string exe;
  if (read_link("/proc/self/exe", &exe) == 0 && !exe.empty()) return exe;
  std::string name = argv0 != nullptr ? argv0 : "";
  if (name.empty() || name[0] == '/') return name;
  // With a null buffer getcwd allocates the result, hence the free below.
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return name;
  std::string full = std::string(cwd) + "/" + name;
  std::free(cwd);
  return full;
}

}  // namespace

void init_params(int argc, char** argv) {
  ignore_file_size_signal();
  command_line.params.clear();
  for (int i = 1; i < argc; ++i)
    command_line.params.emplace_back(argv[i] != nullptr ? argv[i] : "");
  // The own path is looked up when it is first asked for: most runs never do.
  command_line.argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  // Makes the next param_str(0) look the path up again, even after set_params had given one.
  command_line.program_path_known = false;
}

void set_params(const std::vector<std::string>& params, const std::string& program_path) {
  command_line.params = params;
  command_line.program_path = program_path;
  command_line.program_path_known = true;
}

int param_count() {
  return static_cast<int>(command_line.params.size());
}

std::string param_str(int index) {
  if (index == 0) {
    if (!command_line.program_path_known) {
      command_line.program_path = own_executable(command_line.argv0.c_str());
      command_line.program_path_known = true;
    }
    return command_line.program_path;
  }
  // With two parameters, 1 and 2 are valid; -1 and 3 give "".
  if (index < 0 || index > param_count()) return "";
  return command_line.params[static_cast<std::size_t>(index - 1)];
}

std::string get_env(const std::string& name) {
  // A variable whose real name has lower-case letters is therefore never found.
  std::string key = ascii_upper(name.substr(0, 31));
  if (key.empty() || key.find('=') != std::string::npos) return "";
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return "";
  std::string v(value);
  if (v.size() > 255) v.resize(255);
  return v;
}

Date get_date() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  // tm counts years from 1900 and months from 0: 124 and 2 become 2024 and 3.
  return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday};
}

}  // namespace dos
