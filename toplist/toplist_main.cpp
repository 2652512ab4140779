#include "toplist_main.h"

#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "build_area.h"
#include "dos_env.h"
#include "dos_error.h"
#include "dos_file.h"
#include "dos_path.h"
#include "linux_options.h"
#include "output.h"
#include "signals.h"

namespace toplist {
namespace {

// What Ctrl-Break writes before the program ends: "^C" and a line end. A terminal that
// echoes control characters has shown the "^C" itself already.
const char* g_break_text = "^C\r\n";

// The clean-up stage of Ctrl-Break (signals.h), in the signal handler.
void say_break(int) {
  const char* text = g_break_text;
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  if (::write(STDERR_FILENO, text, length) < 0) {
    // Nothing more can be said; the program ends all the same.
  }
  // The list is replaced in one step, so it is the old one or the new one here; a
  // partly written FILES.TMP may stay, as after any other interrupted run.
}

// Ctrl-C is Ctrl-Break: it ends the run at once with exit code 255. A program started
// with Ctrl-C ignored (a background job of a script) keeps ignoring it.
void catch_break() {
  struct termios modes;
  if (::tcgetattr(STDERR_FILENO, &modes) == 0 && (modes.c_lflag & ECHO) != 0 &&
      (modes.c_lflag & ECHOCTL) != 0) {
    g_break_text = "\r\n";
  }
  dos::signals::add_end_callback(dos::signals::EndStage::kCleanUp, say_break);
  dos::signals::end_at_break(255);
}

void show_help() {
  for (const std::string& line : help_lines()) out_line(line);
}

// Directory lines are read up to this length; no host path is longer.
constexpr std::size_t kDirectoryLineLimit = std::size_t{1} << 20;

// `line` is the whole directory line: it is shown cut to 255 characters, as a short
// string holds it, but changed to uncut, since a cut path can name another directory
// (the parent of the one listed). `cut` says that the read cut the line itself: the
// directory it names is not known, so it is not found. False when the area was
// skipped.
bool visit_directory(const std::string& line, bool cut, std::string_view line_prefix) {
  const std::string shown = line.substr(0, 255);
  out_text("Dir: " + shown + "\r");
  // The drive and its root first, then the whole path; one test for both changes. A
  // host directory ("/srv/bbs/files") has no drive: only the path is changed to.
  dos::change_dir_error();
  if (line[0] != '/') dos::change_dir(line.substr(0, 3));
  if (!cut) dos::change_dir(line);
  if (dos::change_dir_error() != 0 || cut) {
    out_line("");
    out_line("Dir not found");
    return true;
  }
  return build_area(line_prefix, shown) == AreaResult::kDone;
}

// An area that is skipped does not stop the run: the others are done, and the result
// is false.
bool run_multiple(const std::string& parameter) {
  out_line("Multiple mode \xF0 file: " + parameter);
  const std::string line_prefix = line_prefix_for(parameter);
  dos::TextFile list;
  // A lone LF ends a directory line too: no DOS path holds one, and a list written on
  // Linux (or piped in) has no CRs. An empty name reads standard input.
  list.open_read(parameter.substr(1), dos::LineEnds::kCrOrLf);
  bool all_done = true;
  for (;;) {
    // A line longer than the limit was cut.
    const std::string line = list.read_line(kDirectoryLineLimit + 1);
    const bool last = list.at_eof();
    if (is_directory_line(line) &&
        !visit_directory(line, line.size() > kDirectoryLineLimit, line_prefix)) {
      all_done = false;
    }
    if (last) break;
  }
  list.close();
  return all_done;
}

}  // namespace

std::string line_prefix_for(std::string_view parameter) {
  const std::string padded = std::string(parameter) + "  ";
  if (padded[1] != 'T' && padded[1] != 't') return "";
  return std::string{' ', padded[2], ' '};
}

bool is_help_request(std::string_view parameter) {
  if (parameter.size() < 2) return false;
  const char first = parameter[0];
  const char second = parameter[1];
  return (first == '-' || first == '/' || first == '?') &&
         (second == '?' || second == 'H' || second == 'h');
}

const std::vector<std::string>& help_lines() {
  static const std::vector<std::string> lines = {
      "Top 10 in FILES.BBS",
      "/?, /H : this page",
      "/T     : space is beginning character of top ten",
      "/Ts    : 's' is beginning character of top ten",
      "",
      std::string("toplist ") + kToplistVersion +
          " from bbstools: free software, use it at your own risk",
  };
  return lines;
}

bool is_directory_line(std::string_view line) {
  if (line.find('\0') != std::string_view::npos) return false;
  if (!line.empty() && line[0] == '/') return true;  // a host directory, as ls -d writes it
  return line.size() >= 3 && line[0] != ';' && line[0] != ' ' && line[1] == ':' && line[2] == '\\';
}

int toplist_main() {
  catch_break();
  const std::string parameter = dos::param_str(1);
  if (!parameter.empty() && parameter[0] == '@') {
    return run_multiple(parameter) ? 0 : dos::kAccessDenied;
  }
  // After "--" the parameter is no option: neither the help nor a beginning character.
  const bool operand = dos::is_operand(1);
  if (!operand && is_help_request(parameter)) {
    show_help();
    return 8;
  }
  const std::string prefix = operand ? std::string() : line_prefix_for(parameter);
  return build_area(prefix) == AreaResult::kDone ? 0 : dos::kAccessDenied;
}

}  // namespace toplist
