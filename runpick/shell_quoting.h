// Where a /bin/sh script stands after a piece of its text: which quotes, command
// substitutions and parameter expansions are open, whether a backslash waits for its
// character, whether a comment or a here-document runs. The batch file's text is
// followed as the shell will read it, so that a macro's value can be written for the
// spot where it lands: whatever the value holds, the command gets it as its bytes and
// the shell never runs any of it. It follows the script as dash and bash (also as
// "bash --posix") read it; where they would read it differently, or where it cannot
// tell the spot for certain, or where a command of the script reads text again as
// shell code, a value that is not plain is refused instead of guessed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runpick {

class ShellQuoting {
 public:
  ShellQuoting();
  ~ShellQuoting();
  ShellQuoting(const ShellQuoting& other);
  ShellQuoting& operator=(const ShellQuoting& other);

  // Follows `text`, the next characters of the script (line ends as LF).
  void feed(std::string_view text);
  void feed(char c);

  // The text that stands for `value` here; after it the script is where it was (a
  // backslash that waited is used up). An empty value gives nothing, and so does
  // every other value hold its bytes wherever it holds no character that the shell
  // treats specially. Otherwise, by the innermost spot:
  //   outside quotes:  single-quoted, each ' as '\'' (a backslash waiting before it
  //                    is ended by a line continuation first, as it would have
  //                    escaped an ordinary character);
  //   double quotes:   $ ` " \ each escaped with a backslash (a waiting backslash is
  //                    doubled, so that it stays, as before an ordinary character);
  //   single quotes:   each ' as '\'';
  //   ${...}:          as outside quotes, or within double quotes as there, with }
  //                    escaped as well;
  //   here-document:   $ ` \ escaped, and a line that the value begins can never be
  //                    taken for the end word; in one whose end word was quoted, and
  //                    in a comment, nothing can be escaped: there a line end or
  //                    Ctrl-Z of the value becomes "?" (and so does the first
  //                    character of a value that could complete the end word);
  //   `...`:           the text for the spot inside, its \ ` $ (and " within double
  //                    quotes) escaped once more for the backquotes.
  // A CR or Ctrl-Z, the batch file's line end and end mark, is made by printf in a
  // command substitution wherever one runs; it never stands in the text.
  //
  // Refused (no text; `why`, when given, says why) for a value that is not plain:
  // inside arithmetic ("$((", "((", "$["), in the name or pattern of "${...}" (only
  // the word of "-", "=", "?" and "+" takes a value), anywhere after a construct that
  // is not followed for certain ("$'...'", an arithmetic text holding more than names,
  // numbers and operators, a backslash-newline inside "$" syntax, "${...}", "<<" and
  // its end word or a here-document), and anywhere once a command that reads text
  // again as shell code has been seen (eval, sh, bash, ssh, xargs, trap, ".", ...).
  std::optional<std::string> quote(const std::string& value, std::string* why = nullptr) const;

  // quote(), and the text followed; `label` names the macro in the refusal. A refused
  // value gives an empty text.
  std::string write_value(const std::string& value, std::string_view label);

  // Empty while every value written could be written for its spot; otherwise, from the
  // first that could not (or from a command seen after a value that reads text again
  // as shell code): "cannot quote LABEL safely here: REASON".
  const std::string& refusal() const { return refusal_; }

  struct Frame;  // one open quote, substitution, expansion or here-document
  // What is known of the whole script.
  struct Notes {
    std::string unsure;  // what the script is no longer followed for certain after
    std::string reread;  // a command seen that reads text again as shell code
  };

 private:
  std::vector<Frame> stack_;
  Notes notes_;
  std::string value_label_;  // the first value written that was not plain
  std::string refusal_;
};

}  // namespace runpick
