#include "shell_quoting.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "command.h"

namespace runpick {
namespace {

// The frames and what opens and ends each, as dash and bash read them. A value is
// written only where the innermost frame says how (see quote() in the header); where
// the two shells could read the text differently, or a command reads it again, the
// value is refused (a value of plain characters is written as it is everywhere).
//
//   frame       opened by                 ended by           inside
//   kCode       the script; "$("          ")" of that "$("   words, quotes, "#", "<<",
//                                                            case patterns, "(" ")"
//   kSingle     '  (code, ${...})         '                  nothing is special
//   kDouble     "  (code, ${...})         "                  \ $ ` ("\" escapes $ ` " \)
//   kBrace      "${"                      "}"                name, then operator: a
//                                                            value only after - = ? +
//   kBackquote  `                         `                  the script again, once
//                                                            \$ \` \\ are taken out
//   kHereDoc    the line end after "<<W"  a line equal to W  \ $ ` (none when W quoted)
//   kArith      "$((", "((", "$["         "))", "]"          names, digits, operators,
//                                                            "(" ")" and $name only
//
// Not followed, so that every value after them is refused ("unsure"): "$'" and
// "$\"" (bash's own quoting), "name=(" (bash's arrays), an arithmetic text holding
// anything else, and a backslash-newline where it joins pieces of syntax ("$", "${",
// "<<" and its end word, a here-document's line). A backslash-newline elsewhere in
// code, "..." and ${...} is taken out before the character after it is read, as both
// shells do.
//
// Commands that read text again as shell code (rereads_anywhere, and "." where a
// command begins): once the script holds one of them and a value that is not plain,
// in any order and on any line, the value is refused, since what such a command is
// given cannot be told from the script (a pipe, a variable, a here-document).
enum class Kind {
  kCode,
  kSingle,
  kDouble,
  kBrace,
  kBackquote,
  kHereDoc,
  kArith,
};

// Where a "${" ... "}" stands: its parameter's name, then the operator.
enum class BraceStage {
  kStart,      // nothing read after "${"
  kName,       // in a name
  kAfterName,  // after a name or special parameter
  kColon,      // after "name:"
  kWord,       // the word of "-", "=", "?" or "+" (with or without ":")
  kOther,      // a pattern ("#", "%", "/", ...), a length, an index, a substring
};

enum class HereStage {
  kNone,
  kOperator,  // "<<" read: a "-" may follow
  kBlanks,    // blanks before the end word
  kWord,      // in the end word
};

// Where a case command stands, for its ")" and its end word "esac".
enum class CaseStage {
  kNone,     // no case, or in the commands of one of its patterns
  kSubject,  // the word after "case"
  kIn,       // the word "in" after it
  kPattern,  // in the patterns before a ")"
};

struct HereDoc {
  std::string word;         // the end word, its quotes removed
  bool strip_tabs = false;  // "<<-": a line's leading tabs do not count
  bool literal = false;     // the word was quoted: nothing in the body is expanded
};

}  // namespace

struct ShellQuoting::Frame {
  Kind kind = Kind::kCode;
  // A backslash was read where a line end after it would join the lines: what it
  // means waits for the next character.
  bool held = false;
  // kCode opened by "$(": nothing read yet (a "(" makes it "$((").
  bool fresh = false;
  bool after_paren = false;  // kCode: the last character was a "(" (did it count?)
  bool paren_counted = false;
  // kBrace.
  BraceStage brace = BraceStage::kStart;
  // kArith: ends at "))" or, opened by "$[", at "]".
  bool bracket = false;
  bool close_next = false;  // a ")" at the outer level read: the next must be ")"
  // kBrace, kBackquote: opened inside double quotes or a here-document's body.
  bool in_double = false;
  // kCode opened by "$(": the ")" that matches it ends it; `parens` counts the "("
  // open inside.
  bool closes_on_paren = false;
  int parens = 0;
  bool escape = false;  // a backslash waits for its character
  bool dollar = false;  // a "$" waits: a "(" or "{" after it opens a frame
  // kCode only.
  bool comment = false;
  bool word_start = true;      // the next character begins a word ("#" a comment)
  bool after_less = false;     // the last character was a "<"
  bool after_greater = false;  // the last character was a ">"
  // The next word is the target of ">&", which bash expands a second time when it is
  // no number.
  bool dup_word = false;
  std::string command_name;  // the name of the command being read
  bool after_semi = false;   // the last character was a ";"
  // A word is being read; it is a reserved word ("case", "esac", "then", ...) only
  // when it is all unquoted plain characters and stands where a command begins.
  bool in_word = false;
  bool word_plain = true;
  std::string word;
  bool command_position = true;  // the next word begins a command
  bool redirect_word = false;    // the next word is the target of a redirection
  // The case commands open in this frame: while one is, a ")" ends a pattern, never
  // the substitution.
  int case_depth = 0;
  CaseStage case_stage = CaseStage::kNone;
  HereStage here_stage = HereStage::kNone;
  HereDoc here;  // the here-document whose operator is being read
  char here_quote = 0;
  bool here_escape = false;
  // kCode: the here-documents whose bodies begin after this line. kHereDoc: the
  // bodies still to be read, the first one being read.
  std::vector<HereDoc> pending;
  // kHereDoc: the line so far as it stands in the text, and whether all of it did
  // (no substitution took a part of it): only such a line can be the end word.
  std::string line;
  bool line_plain = true;
  // kBackquote: the script between the backquotes, as the shell reads it once their
  // backslashes have been taken out.
  std::vector<Frame> inner;
};

namespace {

using Frame = ShellQuoting::Frame;
using Notes = ShellQuoting::Notes;
using Stack = std::vector<Frame>;

void feed_stack(Stack& s, char c, Notes& n);

// From here on the script is not followed for certain.
void unsure(Notes& n, std::string reason) {
  if (n.unsure.empty()) n.unsure = std::move(reason);
}

bool name_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Commands that read a text given to them (an argument, their input, a file made from
// either) again as shell code, wherever their name stands in a command: a value there
// would be code once more, which no quoting of this script can keep apart.
bool rereads_anywhere(std::string_view name) {
  for (const char* w :
       {"eval", "trap", "alias", "source", "sh", "bash", "dash", "ash", "ksh", "mksh", "pdksh",
        "yash", "posh", "zsh", "csh", "tcsh", "fish", "busybox", "su", "runuser", "sudo", "doas",
        "ssh", "rsh", "xargs", "parallel", "watch", "script", "flock", "at", "batch",
        // bash evaluates their arguments, or names with a subscript, as
        // arithmetic, whose array subscripts run command substitutions.
        "[[", "let", "declare", "typeset", "local", "readonly", "read", "mapfile", "readarray"}) {
    if (name == w) return true;
  }
  return false;
}

bool ends_word(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case ';':
    case '&':
    case '|':
    case '(':
    case ')':
    case '<':
    case '>':
      return true;
    default:
      return false;
  }
}

void open_frame(Stack& s, Kind kind, bool in_double = false, bool closes_on_paren = false) {
  Frame& below = s.back();
  if (below.kind == Kind::kHereDoc) below.line_plain = false;
  if (below.kind == Kind::kCode) {
    below.word_start = false;
    below.after_less = false;
  }
  Frame f;
  f.kind = kind;
  f.in_double = in_double;
  f.closes_on_paren = closes_on_paren;
  if (kind == Kind::kBackquote) f.inner.emplace_back();
  s.push_back(std::move(f));
}

// The innermost frame has ended; the text goes on in the one around it, within the
// same word.
void close_frame(Stack& s) {
  s.pop_back();
  Frame& f = s.back();
  if (f.kind == Kind::kCode) {
    f.word_start = false;
    f.after_less = false;
  }
}

// A "$" that waits: "$(" opens a command substitution, "${" a parameter expansion.
// True when `c` was used up.
bool take_dollar(Stack& s, char c, Notes& n) {
  Frame& f = s.back();
  if (!f.dollar) return false;
  f.dollar = false;
  if (c == '(') {
    open_frame(s, Kind::kCode, false, true);
    s.back().fresh = true;
    return true;
  }
  if (c == '[') {  // bash's "$[ ... ]"; dash takes it as text, which ends the same way
    open_frame(s, Kind::kArith);
    s.back().bracket = true;
    return true;
  }
  if (c == '\'' && (f.kind == Kind::kCode || f.kind == Kind::kBrace)) {
    unsure(n, "bash reads $'...' otherwise than sh");
    return false;
  }
  if (c == '"' && (f.kind == Kind::kCode || (f.kind == Kind::kBrace && !f.in_double))) {
    unsure(n, "bash translates $\"...\" by the locale");
    return false;
  }
  if (c == '{') {
    const bool in_double = f.kind == Kind::kDouble || f.kind == Kind::kHereDoc ||
                           (f.kind == Kind::kBrace && f.in_double);
    open_frame(s, Kind::kBrace, in_double);
    return true;
  }
  return c == '$';  // "$$", the process number: the second "$" opens nothing
}

// A line of the script ends (outside any quote): the here-documents announced on it
// begin.
void line_end(Stack& s) {
  Frame& f = s.back();
  if (f.pending.empty()) return;
  Frame body;
  body.kind = Kind::kHereDoc;
  body.pending = std::move(f.pending);
  f.pending.clear();
  s.push_back(std::move(body));
}

// The end word after "<<" or "<<-". True when `c` was used up; false when it ended
// the word (or there was none) and is to be read as usual.
bool here_word(Frame& f, char c) {
  if (f.here_stage == HereStage::kOperator) {
    f.here_stage = HereStage::kBlanks;
    if (c == '-') {
      f.here.strip_tabs = true;
      return true;
    }
  }
  if (f.here_stage == HereStage::kBlanks) {
    if (c == ' ' || c == '\t') return true;
    if (ends_word(c)) {  // no word: the shell refuses the line
      f.here_stage = HereStage::kNone;
      return false;
    }
    f.here_stage = HereStage::kWord;
  }
  if (f.here_escape) {
    f.here_escape = false;
    if (c != '\n') f.here.word += c;  // a line continuation adds nothing
    return true;
  }
  if (f.here_quote == '\'') {
    if (c == '\'') {
      f.here_quote = 0;
    } else {
      f.here.word += c;
    }
    return true;
  }
  if (f.here_quote == '"') {
    if (c == '"') {
      f.here_quote = 0;
    } else if (c == '\\') {
      f.here_escape = true;
    } else {
      f.here.word += c;
    }
    return true;
  }
  if (c == '\\') {
    f.here.literal = true;
    f.here_escape = true;
    return true;
  }
  if (c == '\'' || c == '"') {
    f.here.literal = true;
    f.here_quote = c;
    return true;
  }
  if (ends_word(c)) {
    f.redirect_word = false;  // the end word was that word
    f.pending.push_back(std::move(f.here));
    f.here = HereDoc{};
    f.here_stage = HereStage::kNone;
    return false;
  }
  f.here.word += c;
  return true;
}

// An assignment to a variable whose value the shell expands again later (the prompts,
// with command substitutions, and the start-up file of a shell).
bool expanded_later(const std::string& word) {
  for (const char* v : {"PS1=", "PS2=", "PS4=", "PROMPT_COMMAND=", "ENV=", "BASH_ENV="}) {
    if (word.starts_with(v)) return true;
  }
  return false;
}

// A character of a word; `plain` false for a quote, "$" or escaped character, which
// keep the word from being a reserved word.
void word_character(Frame& f, char c, bool plain) {
  if (!f.in_word) {
    f.in_word = true;
    f.word_plain = true;
    f.word.clear();
  }
  if (plain) {
    f.word += c;
  } else {
    f.word_plain = false;
  }
}

// After one of these reserved words the next word begins a command as well.
bool leads_to_command(const std::string& word) {
  for (const char* w : {"!", "{", "do", "elif", "else", "if", "then", "until", "while"}) {
    if (word == w) return true;
  }
  return false;
}

// The word being read has ended: a reserved word that opens or closes a case command
// changes how a ")" is read.
void word_end(Frame& f, Notes& n) {
  if (!f.in_word) return;
  f.in_word = false;
  const bool plain = f.word_plain;
  const std::string& w = f.word;
  f.dup_word = false;
  {
    const std::size_t slash = w.rfind('/');
    const std::string_view name =
        slash == std::string::npos ? w : std::string_view(w).substr(slash + 1);
    if (f.command_position) f.command_name = name;
    // bash's printf -v and test -v take a name whose subscript is evaluated.
    const bool takes_name = w == "-v" && (f.command_name == "printf" || f.command_name == "test" ||
                                          f.command_name == "[");
    if (n.reread.empty() && (rereads_anywhere(name) || takes_name || expanded_later(w) ||
                             (f.command_position && w == "."))) {
      n.reread = takes_name ? f.command_name + " -v" : std::string(name);
    }
  }
  if (f.redirect_word) {
    f.redirect_word = false;
    return;
  }
  switch (f.case_stage) {
    case CaseStage::kSubject:
      f.case_stage = CaseStage::kIn;
      f.command_position = false;
      return;
    case CaseStage::kIn:
      if (plain && w == "in") f.case_stage = CaseStage::kPattern;
      f.command_position = false;
      return;
    case CaseStage::kPattern:
      if (plain && w == "esac" && f.case_depth > 0) {
        --f.case_depth;
        f.case_stage = CaseStage::kNone;
      }
      f.command_position = false;
      return;
    case CaseStage::kNone:
      break;
  }
  if (plain && f.command_position) {
    if (w == "case") {
      ++f.case_depth;
      f.case_stage = CaseStage::kSubject;
      f.command_position = false;
      return;
    }
    if (w == "esac" && f.case_depth > 0) {
      --f.case_depth;
      f.command_position = false;
      return;
    }
    if (leads_to_command(w)) return;
  }
  f.command_position = false;
}

void feed_code(Stack& s, char c, Notes& n) {
  Frame& f = s.back();
  if (f.fresh) {
    f.fresh = false;
    if (c == '(') {  // "$((": arithmetic, not a command
      s.pop_back();
      open_frame(s, Kind::kArith);
      return;
    }
  }
  if (f.comment) {
    if (c == '\n') {
      f.comment = false;
      f.command_position = true;
      line_end(s);
    }
    return;
  }
  if (f.here_stage != HereStage::kNone && here_word(f, c)) return;
  const bool after_semi = f.after_semi;
  f.after_semi = false;
  const bool after_paren = f.after_paren;
  f.after_paren = false;
  if (f.escape) {
    f.escape = false;
    // A line continuation leaves the word as it was.
    if (c != '\n') {
      f.word_start = false;
      word_character(f, c, false);
    }
    return;
  }
  if (take_dollar(s, c, n)) return;
  const bool after_less = f.after_less;
  f.after_less = false;
  const bool after_greater = f.after_greater;
  f.after_greater = false;
  switch (c) {
    case '\\':
      f.escape = true;
      return;
    case '\'':
      word_character(f, c, false);
      open_frame(s, Kind::kSingle);
      return;
    case '"':
      word_character(f, c, false);
      open_frame(s, Kind::kDouble);
      return;
    case '`':
      word_character(f, c, false);
      open_frame(s, Kind::kBackquote);
      return;
    case '$':
      word_character(f, c, false);
      f.dollar = true;
      f.word_start = false;
      return;
    case '#':
      if (f.word_start) {
        word_end(f, n);
        f.comment = true;
      } else {
        word_character(f, c, true);
      }
      return;
    case '<':
    case '>':
      word_end(f, n);
      if (c == '<') {
        if (after_less) {
          f.here_stage = HereStage::kOperator;
        } else {
          f.after_less = true;
        }
      } else {
        f.after_greater = true;
      }
      f.redirect_word = true;
      f.word_start = true;
      return;
    case '(':
      // "x=(": bash's array assignment, whose syntax errors bash recovers from at the
      // next line of the text, even one inside a quoted value.
      if (f.in_word && !f.word.empty() && f.word.back() == '=')
        unsure(n, "bash's array assignment");
      word_end(f, n);
      if (after_paren) {
        // "((": bash's arithmetic command (two subshells to dash, which end alike).
        if (f.paren_counted) --f.parens;
        open_frame(s, Kind::kArith);
        return;
      }
      // The "(" that may stand before a case pattern opens nothing.
      f.paren_counted = f.closes_on_paren && f.case_stage != CaseStage::kPattern;
      if (f.paren_counted) ++f.parens;
      f.after_paren = true;
      f.command_position = true;
      f.word_start = true;
      return;
    case ')':
      word_end(f, n);
      f.word_start = true;
      f.command_position = true;
      if (f.case_stage == CaseStage::kPattern) {
        f.case_stage = CaseStage::kNone;  // the pattern's commands follow
        return;
      }
      if (f.closes_on_paren) {
        // While a case command is open the substitution goes on until its "esac".
        if (f.parens == 0 && f.case_depth == 0) {
          close_frame(s);
          return;
        }
        if (f.parens > 0) --f.parens;
      }
      return;
    case '\n':
      word_end(f, n);
      f.word_start = true;
      f.command_position = true;
      line_end(s);
      return;
    case ';':
      word_end(f, n);
      // ";;" ends the commands of a pattern: patterns follow.
      if (after_semi && f.case_depth > 0) {
        f.case_stage = CaseStage::kPattern;
      } else {
        f.after_semi = true;
      }
      f.command_position = true;
      f.word_start = true;
      return;
    case '&':
    case '|':
      word_end(f, n);
      if (c == '&' && after_greater) {
        f.dup_word = true;
        f.word_start = true;
        return;
      }
      // Between patterns a "|" separates them.
      if (f.case_stage != CaseStage::kPattern) f.command_position = true;
      f.word_start = true;
      return;
    case ' ':
    case '\t':
      word_end(f, n);
      f.word_start = true;
      return;
    default:
      // "name[": an element of one of bash's arrays, whose subscript is arithmetic.
      if (c == '[' && f.in_word && f.word_plain && f.command_position && !f.word.empty() &&
          std::all_of(f.word.begin(), f.word.end(), name_character)) {
        unsure(n, "an array subscript, which bash evaluates");
      }
      word_character(f, c, true);
      f.word_start = false;
      return;
  }
}

void feed_double(Stack& s, char c, Notes& n) {
  Frame& f = s.back();
  if (f.escape) {
    f.escape = false;
    return;
  }
  if (take_dollar(s, c, n)) return;
  switch (c) {
    case '\\':
      f.escape = true;
      return;
    case '"':
      close_frame(s);
      return;
    case '`':
      open_frame(s, Kind::kBackquote, true);
      return;
    case '$':
      f.dollar = true;
      return;
    default:
      return;
  }
}

// Inside "${" ... "}": quotes open as outside, or, within double quotes, double
// quotes open anew and single quotes are plain characters.
// The parameter and operator of "${" ... "}"; true when `c` was used up by them.
bool brace_operator(Frame& f, char c) {
  const bool word_operator = c == '-' || c == '=' || c == '?' || c == '+';
  switch (f.brace) {
    case BraceStage::kStart:
      if (name_character(c)) {
        f.brace = BraceStage::kName;
      } else if (c == '@' || c == '*' || c == '?' || c == '-' || c == '$') {
        f.brace = BraceStage::kAfterName;
      } else {
        f.brace = BraceStage::kOther;  // "${#x}", "${!x}", or something unusual
        return false;
      }
      return true;
    case BraceStage::kName:
      if (name_character(c)) return true;
      [[fallthrough]];
    case BraceStage::kAfterName:
      if (c == ':') {
        f.brace = BraceStage::kColon;
        return true;
      }
      [[fallthrough]];
    case BraceStage::kColon:
      if (word_operator) {
        f.brace = BraceStage::kWord;
        return true;
      }
      if (c != '}') f.brace = BraceStage::kOther;
      return false;
    case BraceStage::kWord:
    case BraceStage::kOther:
      return false;
  }
  return false;
}

void feed_brace(Stack& s, char c, Notes& n) {
  Frame& f = s.back();
  if (f.escape) {
    f.escape = false;
    return;
  }
  if (take_dollar(s, c, n)) return;
  if (brace_operator(f, c)) return;
  switch (c) {
    case '\\':
      f.escape = true;
      return;
    case '}':
      close_frame(s);
      return;
    case '"':
      open_frame(s, Kind::kDouble);
      return;
    case '\'':
      if (!f.in_double) open_frame(s, Kind::kSingle);
      return;
    case '`':
      open_frame(s, Kind::kBackquote, f.in_double);
      return;
    case '$':
      f.dollar = true;
      return;
    default:
      return;
  }
}

void feed_here_document(Stack& s, char c, Notes& n) {
  Frame& f = s.back();
  const bool literal = f.pending.front().literal;
  if (c == '\n') {
    if (f.escape && !literal) {  // a line continuation: the line goes on
      f.escape = false;
      return;
    }
    f.escape = false;
    f.dollar = false;
    const HereDoc& doc = f.pending.front();
    std::string_view line = f.line;
    if (doc.strip_tabs) line.remove_prefix(std::min(line.find_first_not_of('\t'), line.size()));
    const bool ends = f.line_plain && line == doc.word;
    f.line.clear();
    f.line_plain = true;
    if (ends) {
      f.pending.erase(f.pending.begin());
      if (f.pending.empty()) s.pop_back();  // back in the script, at a line's start
    }
    return;
  }
  f.line += c;
  if (literal) return;
  if (f.escape) {
    f.escape = false;
    return;
  }
  if (take_dollar(s, c, n)) return;
  switch (c) {
    case '\\':
      f.escape = true;
      return;
    case '`':
      open_frame(s, Kind::kBackquote, true);
      return;
    case '$':
      f.dollar = true;
      return;
    default:
      return;
  }
}

// Inside "$((" ... "))", "((" ... "))" or "$[" ... "]": only what reads the same as
// arithmetic to bash and as text to dash is followed.
void feed_arith(Stack& s, char c, Notes& n) {
  Frame& f = s.back();
  if (f.close_next) {
    f.close_next = false;
    if (c == ')') {
      close_frame(s);
      return;
    }
    unsure(n, "an arithmetic text that bash may read as commands");
  }
  if (f.dollar) {
    f.dollar = false;
    if (name_character(c)) return;
    unsure(n, "an expansion inside arithmetic");
  }
  if (name_character(c) ||
      std::string_view(" \t+-*/%<>=!&|^~?:,.").find(c) != std::string_view::npos) {
    return;
  }
  switch (c) {
    case '$':
      f.dollar = true;
      return;
    case '(':
      ++f.parens;
      return;
    case ')':
      if (f.bracket) break;
      if (f.parens > 0) {
        --f.parens;
      } else {
        f.close_next = true;
      }
      return;
    case ']':
      if (!f.bracket) break;
      close_frame(s);
      return;
    default:
      break;
  }
  unsure(n, std::string("arithmetic holding \"") +
                (c == '\n' ? std::string("\\n") : std::string(1, c)) + "\"");
}

void feed_backquote(Stack& s, char c, Notes& n) {
  Frame& f = s.back();
  if (f.escape) {
    f.escape = false;
    // Before these a backslash is taken out; before any other character it stays.
    if (c != '$' && c != '`' && c != '\\' && !(f.in_double && c == '"'))
      feed_stack(f.inner, '\\', n);
    feed_stack(f.inner, c, n);
    return;
  }
  if (c == '\\') {
    f.escape = true;
    return;
  }
  if (c == '`') {
    close_frame(s);
    return;
  }
  feed_stack(f.inner, c, n);
}

void dispatch(Stack& s, char c, Notes& n) {
  switch (s.back().kind) {
    case Kind::kCode:
      feed_code(s, c, n);
      return;
    case Kind::kSingle:
      if (c == '\'') close_frame(s);
      return;
    case Kind::kDouble:
      feed_double(s, c, n);
      return;
    case Kind::kBrace:
      feed_brace(s, c, n);
      return;
    case Kind::kHereDoc:
      feed_here_document(s, c, n);
      return;
    case Kind::kBackquote:
      feed_backquote(s, c, n);
      return;
    case Kind::kArith:
      feed_arith(s, c, n);
      return;
  }
}

// Where a backslash before a line end joins the two lines (and both go as one).
bool continues_lines(const Frame& f) {
  switch (f.kind) {
    case Kind::kCode:
      return !f.comment && !f.escape && !f.here_escape && f.here_quote != '\'';
    case Kind::kDouble:
    case Kind::kBrace:
      return !f.escape;
    case Kind::kHereDoc:
      return !f.escape && !f.pending.front().literal;
    default:
      return false;
  }
}

// Where a joined line end would fall inside a piece of syntax that the shells join in
// their own ways: the reason, or nullptr.
const char* continuation_risk(const Frame& f) {
  if (f.dollar) return "a backslash-newline after \"$\"";
  switch (f.kind) {
    case Kind::kBrace:
      return "a backslash-newline inside ${...}";
    case Kind::kHereDoc:
      return "a backslash-newline in a here-document";
    case Kind::kCode:
      if (f.here_stage != HereStage::kNone)
        return "a backslash-newline in a here-document's end word";
      if (f.after_less) return "a backslash-newline after \"<\"";
      if (f.after_semi || f.after_paren) return "a backslash-newline between operator characters";
      if (f.fresh) return "a backslash-newline after \"$(\"";
      return nullptr;
    default:
      return nullptr;
  }
}

void feed_stack(Stack& s, char c, Notes& n) {
  if (s.back().held) {
    s.back().held = false;
    if (c == '\n') {
      if (const char* why = continuation_risk(s.back())) unsure(n, why);
      return;
    }
    dispatch(s, '\\', n);
  }
  if (c == '\\' && continues_lines(s.back())) {
    s.back().held = true;
    return;
  }
  dispatch(s, c, n);
}

// `head` followed by `text`.
std::string prefixed(std::string_view head, const std::string& text) {
  std::string out;
  out.reserve(head.size() + text.size());
  out.append(head);
  out.append(text);
  return out;
}

// The batch file's line end and end mark, made by the shell where they stand in a
// value.
constexpr const char* kMadeCr = "$(printf '\\015')";
constexpr const char* kMadeCtrlZ = "$(printf '\\032')";

bool plain(const std::string& value) {
  return dos::sh_quote_if_needed(value) == value;
}

std::string reread_reason(const std::string& command) {
  return "\"" + command + "\" reads text again as shell code";
}

// Outside quotes: the whole value single-quoted, each CR and Ctrl-Z made by printf
// between two quoted parts.
std::string outside_quotes(const std::string& value) {
  const std::string quoted = dos::sh_quote_if_needed(value);
  std::string text;
  text.reserve(quoted.size());
  for (char c : quoted) {
    if (c == '\r') {
      text += std::string("'\"") + kMadeCr + "\"'";
    } else if (c == '\x1a') {
      text += std::string("'\"") + kMadeCtrlZ + "\"'";
    } else {
      text += c;
    }
  }
  return text;
}

std::string in_single_quotes(const std::string& value) {
  std::string text;
  for (char c : value) {
    if (c == '\'') {
      text += "'\\''";
    } else if (c == '\r') {
      text += std::string("'\"") + kMadeCr + "\"'";
    } else if (c == '\x1a') {
      text += std::string("'\"") + kMadeCtrlZ + "\"'";
    } else {
      text += c;
    }
  }
  return text;
}

// Inside double quotes; inside "${" ... "}" within them a "}" is escaped as well.
std::string in_double_quotes(const std::string& value, bool in_brace) {
  std::string text;
  for (char c : value) {
    if (c == '$' || c == '`' || c == '"' || c == '\\' || (in_brace && c == '}')) {
      text += '\\';
      text += c;
    } else if (c == '\r') {
      text += kMadeCr;
    } else if (c == '\x1a') {
      text += kMadeCtrlZ;
    } else {
      text += c;
    }
  }
  return text;
}

// In the body of a here-document whose end word was not quoted. A line that begins
// inside the value begins with an empty expansion, so it is never the end word.
std::string in_here_document(const std::string& value) {
  std::string text;
  for (char c : value) {
    if (c == '$' || c == '`' || c == '\\') {
      text += '\\';
      text += c;
    } else if (c == '\n') {
      text += "\n${IFS+}";
    } else if (c == '\r') {
      text += kMadeCr;
    } else if (c == '\x1a') {
      text += kMadeCtrlZ;
    } else {
      text += c;
    }
  }
  return text;
}

// Where nothing can be escaped (a comment, the body of a here-document with a quoted
// end word): a line end would end the spot and a Ctrl-Z the batch file.
std::string as_literal(const std::string& value) {
  std::string text = value;
  for (char& c : text) {
    if (c == '\n' || c == '\x1a') c = '?';
  }
  return text;
}

// Outside quotes right after a "$": a quote there would make "$'...'" or "$\"...\"",
// which bash reads otherwise than sh; the value's first character escaped by a
// backslash keeps the "$" apart in both. Nothing for a value that begins with a
// control character, which no backslash may stand before.
std::optional<std::string> after_dollar(const std::string& value) {
  const unsigned char first = static_cast<unsigned char>(value[0]);
  if (first < 32 || first == 127) return std::nullopt;
  return "\\" + value.substr(0, 1) + (value.size() > 1 ? outside_quotes(value.substr(1)) : "");
}

// Escaped once more for the backquotes around it, so that the script between them
// holds `text`.
std::string for_backquotes(const std::string& text, bool in_double) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '`' || c == '$' || (in_double && c == '"')) out += '\\';
    out += c;
  }
  return out;
}

std::string in_here_document_frame(const Frame& f, const std::string& value) {
  const HereDoc& doc = f.pending.front();
  const bool literal = doc.literal;
  const bool is_plain = plain(value);
  std::string body = literal ? as_literal(value) : is_plain ? value : in_here_document(value);
  // Could the line, completed by the value's first line (or, when the value holds no
  // line end, by the value and what follows it), be taken for the end word?
  const std::size_t lf = body.find('\n');
  const std::string line = f.line + body.substr(0, lf);
  std::string_view tail = line;
  if (doc.strip_tabs) tail.remove_prefix(std::min(tail.find_first_not_of('\t'), tail.size()));
  const bool might_end =
      f.line_plain && (lf != std::string::npos ? tail == doc.word : doc.word.starts_with(tail));
  if (literal) {
    if (might_end) {
      // Nothing can be escaped here: the value's first character becomes one that
      // the end word does not hold at that place.
      const std::size_t head = line.size() - f.line.size();
      const std::size_t at = tail.size() >= head ? tail.size() - head : 0;
      body[0] = at < doc.word.size() && doc.word[at] == '?' ? '_' : '?';
    }
    return body;
  }
  if (is_plain && !might_end) return value;
  // A waiting backslash stays one, as before an ordinary character; a waiting "$" is
  // kept from the value by a backslash of its own, which stays.
  std::string text = f.escape ? "\\" : f.dollar ? "\\\\" : "";
  if (might_end) text += "${IFS+}";  // an empty expansion: the line is no end word
  return prefixed(text, body);
}

std::optional<std::string> after_dollar_or_refuse(const std::string& value, std::string* why) {
  std::optional<std::string> text = after_dollar(value);
  if (!text && why != nullptr) *why = "a value beginning with a control character after \"$\"";
  return text;
}

// Why a value that is not plain cannot be written at the top of `s`, or nullptr.
const char* spot_refused(const Stack& s) {
  for (const Frame& f : s) {
    if (f.kind == Kind::kCode && f.dup_word) return "bash expands the target of \">&\" twice";
  }
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    if (it->kind == Kind::kArith) return "inside arithmetic, which bash and sh read differently";
    if (it->kind == Kind::kBrace && it->brace != BraceStage::kWord) {
      return "in the name or pattern of ${...}, where quotes mean different things to bash and sh";
    }
    if (it->kind == Kind::kCode) break;
  }
  return nullptr;
}

std::optional<std::string> quote_stack(const Stack& s, const std::string& value, const Notes& n,
                                       std::string* why) {
  if (value.empty()) return value;
  const Frame& f = s.back();
  if (!plain(value)) {
    const char* refused = spot_refused(s);
    const std::string reason = !n.unsure.empty()
                                   ? "the script is not followed for certain after " + n.unsure
                               : !n.reread.empty()  ? reread_reason(n.reread)
                               : refused != nullptr ? refused
                                                    : "";
    if (!reason.empty()) {
      if (why != nullptr) *why = reason;
      return std::nullopt;
    }
  }
  if (f.held) {
    // The backslash before the spot escapes the value's first character.
    Stack escaped = s;
    escaped.back().held = false;
    Notes scratch;
    dispatch(escaped, '\\', scratch);
    std::optional<std::string> text = quote_stack(escaped, value, n, why);
    if (text && !text->empty() && (*text)[0] == '\n' && continuation_risk(f) != nullptr) {
      if (why != nullptr) *why = continuation_risk(f);
      return std::nullopt;
    }
    return text;
  }
  if (f.kind == Kind::kHereDoc) return in_here_document_frame(f, value);
  if (plain(value)) return value;
  switch (f.kind) {
    case Kind::kBackquote: {
      Stack inner = f.inner;
      std::string text;
      if (f.escape) {
        // With the backslash that waits, a backslash for the script inside.
        text = "\\";
        Notes scratch;
        feed_stack(inner, '\\', scratch);
      }
      std::optional<std::string> inside = quote_stack(inner, value, n, why);
      if (!inside) return inside;
      return prefixed(text, for_backquotes(*inside, f.in_double));
    }
    case Kind::kSingle:
      return in_single_quotes(value);
    case Kind::kDouble:
      // A waiting backslash stays one; after a "$" an empty pair of quotes keeps the
      // value from naming a variable or opening a substitution.
      return prefixed(f.escape ? (f.dollar ? "\\\"\"" : "\\") : (f.dollar ? "\"\"" : ""),
                      in_double_quotes(value, false));
    case Kind::kBrace:
      if (f.in_double) {
        return prefixed(f.escape ? (f.dollar ? "\\\"\"" : "\\") : (f.dollar ? "\"\"" : ""),
                        in_double_quotes(value, true));
      }
      if (f.dollar) return after_dollar_or_refuse(value, why);
      return prefixed(f.escape ? "\n" : "", outside_quotes(value));
    case Kind::kCode:
      if (f.comment) return as_literal(value);
      if (f.here_stage == HereStage::kWord && f.here_quote == '\'') return in_single_quotes(value);
      if (f.here_stage == HereStage::kWord && f.here_quote == '"') {
        return prefixed(f.here_escape ? "\\" : "", in_double_quotes(value, false));
      }
      if (f.dollar) return after_dollar_or_refuse(value, why);
      // A waiting backslash would escape the value's first character; a line
      // continuation ends it first, as it leaves no character behind.
      return prefixed(f.escape || f.here_escape ? "\n" : "", outside_quotes(value));
    case Kind::kHereDoc:
    case Kind::kArith:
      break;
  }
  return value;
}

}  // namespace

ShellQuoting::ShellQuoting() : stack_(1) {}
ShellQuoting::~ShellQuoting() = default;
ShellQuoting::ShellQuoting(const ShellQuoting& other) = default;
ShellQuoting& ShellQuoting::operator=(const ShellQuoting& other) = default;

void ShellQuoting::feed(char c) {
  feed_stack(stack_, c, notes_);
  if (!notes_.reread.empty() && !value_label_.empty() && refusal_.empty()) {
    refusal_ = "cannot quote " + value_label_ + " safely here: " + reread_reason(notes_.reread);
  }
}

void ShellQuoting::feed(std::string_view text) {
  for (char c : text) feed(c);
}

std::optional<std::string> ShellQuoting::quote(const std::string& value, std::string* why) const {
  return quote_stack(stack_, value, notes_, why);
}

std::string ShellQuoting::write_value(const std::string& value, std::string_view label) {
  std::string why;
  const std::optional<std::string> text = quote(value, &why);
  if (!text) {
    if (refusal_.empty()) refusal_ = "cannot quote " + std::string(label) + " safely here: " + why;
    return "";
  }
  if (!plain(value) && value_label_.empty()) value_label_ = label;
  feed(*text);
  return *text;
}

}  // namespace runpick
