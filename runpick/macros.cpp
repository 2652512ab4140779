#include "macros.h"

#include "command.h"
#include "dos_path.h"

namespace runpick {
namespace {

bool is_blank_or_tab(char c) {
  return c == ' ' || c == '\t';
}

// Quoted for /bin/sh, each CR and Ctrl-Z of the value made by printf in the shell
// instead of standing in the batch file: the batch's text reaches the shell with a
// CR before an LF removed and ended at a Ctrl-Z, as a DOS batch file's line ends and
// end mark are, and a name holding them would otherwise reach the command as another
// name, or not at all. Such a byte makes the whole value quoted, so each one stands
// inside single quotes, which are closed around the printf.
std::string quote_unless_empty(const std::string& value) {
  if (value.empty()) return value;
  const std::string quoted = dos::sh_quote_if_needed(value);
  std::string result;
  result.reserve(quoted.size());
  for (char c : quoted) {
    if (c == '\r') {
      result += "'\"$(printf '\\015')\"'";
    } else if (c == '\x1a') {
      result += "'\"$(printf '\\032')\"'";
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace

MacroValues make_macro_values(const std::string& argument) {
  const dos::PathParts parts = dos::split_path_whole(argument);
  return MacroValues{argument, parts.dir + parts.name, parts.ext};
}

MacroValues quoted_for_shell(const MacroValues& values) {
  return MacroValues{quote_unless_empty(values.file_argument), quote_unless_empty(values.file_stem),
                     quote_unless_empty(values.file_extension)};
}

std::string expand_command(const std::string& line, const MacroValues& values) {
  std::size_t first = 0;
  while (first < line.size() && is_blank_or_tab(line[first])) ++first;
  std::string s = line.substr(first);
  const std::size_t n = s.size();
  // The character at position i, or 0 past the end, which no rule takes for "!", "."
  // or a blank.
  auto at = [&s, n](std::size_t i) { return i < n ? s[i] : '\0'; };

  std::string result;
  result.reserve(n + 16);
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i] == '!' && at(i + 1) == '.' && at(i + 2) == '!') {
      result += values.file_argument;
      s[i] = s[i + 1] = s[i + 2] = ' ';
    }
    if (s[i] == '!' && (at(i + 1) == ' ' || at(i + 1) == '.')) {
      result += values.file_stem;
      s[i] = s[i + 1] = ' ';
    } else {
      result += s[i];
    }
    if ((s[i] == ' ' || s[i] == '.') && at(i + 1) == '!' && at(i + 2) != '.') {
      result += values.file_extension;
      s[i + 1] = ' ';
    }
  }
  return result;
}

}  // namespace runpick
