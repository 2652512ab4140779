// Linux conventions beside the DOS options, handled before a program reads or writes
// anything:
// - "--help" prints the program's help as plain lines on standard output (status 0);
// - "--version" prints "NAME VERSION (bbstools PACKAGE-VERSION)" (status 0), VERSION
//   being the program's own, as its help or banner shows it;
// - "--" ends the options: it is taken out of the parameters, and every parameter after
//   it is an operand (a file name), even one that begins like an option ("-h", "/?");
// - any other parameter before "--" that begins with "--" is a usage error: one line on
//   standard error, status 2.
// The DOS options stay each program's own; is_help_form names the DOS help forms for
// the programs whose command line had none.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct LinuxOptions {
  std::string program;  // the program's name, as it is started
  std::string version;  // the program's own version ("1.1"); empty: the package's
  std::string usage;    // its usage line ("NAME [/?] FILE"), for the error line
  // The help text's lines, asked for only when --help is given.
  std::function<std::vector<std::string>()> help;
};

// The version of the package, which every program reports beside its own.
std::string_view bbs_version();

// "describe 1.1 (bbstools 1.0.0)", without the line end.
std::string version_line(const LinuxOptions& options);

struct CommandLine {
  int status = -1;                  // -1: go on; otherwise end at once with this status
  std::vector<std::string> params;  // the parameters, the first "--" taken out
  std::size_t first_operand = 0;    // index in `params` of the first one after "--";
                                    // params.size() when there was no "--"
};

// Looks at `args` (parameters 1..n) and handles --help, --version and unknown long
// options as above.
CommandLine handle_linux_options(const std::vector<std::string>& args, const LinuxOptions& options);

// A program's start: handle_linux_options over argv, then the remaining parameters to
// init_params (dos_env.h), and the program's name to the fatal report's reason line
// (dos_error.h). -1 to go on; otherwise the status to end with at once.
int start_program(int argc, char** argv, const LinuxOptions& options);

// True when parameter `index` (as param_str counts) came after "--".
bool is_operand(int index);

// For tests: parameters from `index` on came after "--"; 0 when there was none.
void set_first_operand(int index);

// Parameter `index` is a DOS help form: "-" or "/" followed by "?", "h" or "H", and
// nothing else; never an operand.
bool is_help_form(int index);

}  // namespace dos
