// Linux conventions beside the DOS options, checked before a program reads or writes
// anything: --help prints the program's help as plain lines on standard output (status
// 0), --version prints "NAME (bbstools) VERSION" (status 0), and any other parameter
// that begins with "--" is a usage error: one line on standard error, status 2.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct LinuxOptions {
  std::string program;  // the program's name, as it is started
  std::string usage;    // its DOS usage line ("NAME [/?] FILE"), for the error line
  // The help text's lines, asked for only when --help is given.
  std::function<std::vector<std::string>()> help;
};

// The version every program reports.
std::string_view bbs_version();

// -1 when no parameter begins with "--"; otherwise the exit status after the request
// was handled (the program then ends with it at once).
int handle_linux_options(const std::vector<std::string>& args, const LinuxOptions& options);

}  // namespace dos
