#include "macros.h"

#include "dos_path.h"

namespace runpick {
namespace {

bool is_blank_or_tab(char c) {
  return c == ' ' || c == '\t';
}

// The result of an expansion, and the shell's view of it when a shell is to run it.
class Output {
 public:
  Output(std::size_t size, ShellQuoting* shell) : shell_(shell) { text_.reserve(size + 16); }
  void character(char c) {
    text_ += c;
    if (shell_ != nullptr) shell_->feed(c);
  }
  void value(const std::string& v, std::string_view label) {
    if (shell_ == nullptr) {
      text_ += v;
      return;
    }
    text_ += shell_->write_value(v, label);
  }
  std::string take() { return std::move(text_); }

 private:
  ShellQuoting* shell_;
  std::string text_;
};

std::string expand(const std::string& line, const MacroValues& values, ShellQuoting* shell) {
  std::size_t first = 0;
  while (first < line.size() && is_blank_or_tab(line[first])) ++first;
  std::string s = line.substr(first);
  const std::size_t n = s.size();
  // The character at position i, or 0 past the end, which no rule takes for "!", "."
  // or a blank.
  auto at = [&s, n](std::size_t i) { return i < n ? s[i] : '\0'; };

  Output out(n, shell);
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i] == '!' && at(i + 1) == '.' && at(i + 2) == '!') {
      out.value(values.file_argument, "!.!");
      s[i] = s[i + 1] = s[i + 2] = ' ';
    }
    if (s[i] == '!' && (at(i + 1) == ' ' || at(i + 1) == '.')) {
      out.value(values.file_stem, "!");
      s[i] = s[i + 1] = ' ';
    } else {
      out.character(s[i]);
    }
    if ((s[i] == ' ' || s[i] == '.') && at(i + 1) == '!' && at(i + 2) != '.') {
      out.value(values.file_extension, "!");
      s[i + 1] = ' ';
    }
  }
  return out.take();
}

}  // namespace

MacroValues make_macro_values(const std::string& argument) {
  // A dot in the directory starts no extension: "dir.d/README" has an empty one.
  const dos::PathParts parts = dos::split_path_whole(argument);
  return MacroValues{argument, parts.dir + parts.name, parts.ext};
}

std::string expand_command(const std::string& line, const MacroValues& values) {
  return expand(line, values, nullptr);
}

std::string expand_command(const std::string& line, const MacroValues& values,
                           ShellQuoting& shell) {
  return expand(line, values, &shell);
}

}  // namespace runpick
