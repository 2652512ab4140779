#include "shell_quoting.h"

#include <algorithm>
#include <utility>

#include "command.h"

namespace runpick {
namespace {

enum class Kind {
  kCode,       // the script itself, or the command inside "$(" ... ")"
  kSingle,     // '...'
  kDouble,     // "..."
  kBrace,      // "${" ... "}"
  kBackquote,  // `...`
  kHereDoc,    // the body of a here-document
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
  bool word_start = true;   // the next character begins a word ("#" a comment)
  bool after_less = false;  // the last character was a "<"
  bool after_semi = false;  // the last character was a ";"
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
using Stack = std::vector<Frame>;

void feed_stack(Stack& s, char c);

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
bool take_dollar(Stack& s, char c) {
  Frame& f = s.back();
  if (!f.dollar) return false;
  f.dollar = false;
  if (c == '(') {
    open_frame(s, Kind::kCode, false, true);
    return true;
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
void word_end(Frame& f) {
  if (!f.in_word) return;
  f.in_word = false;
  const bool plain = f.word_plain;
  const std::string& w = f.word;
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

void feed_code(Stack& s, char c) {
  Frame& f = s.back();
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
  if (f.escape) {
    f.escape = false;
    // A line continuation leaves the word as it was.
    if (c != '\n') {
      f.word_start = false;
      word_character(f, c, false);
    }
    return;
  }
  if (take_dollar(s, c)) return;
  const bool after_less = f.after_less;
  f.after_less = false;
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
        word_end(f);
        f.comment = true;
      } else {
        word_character(f, c, true);
      }
      return;
    case '<':
    case '>':
      word_end(f);
      if (c == '<') {
        if (after_less) {
          f.here_stage = HereStage::kOperator;
        } else {
          f.after_less = true;
        }
      }
      f.redirect_word = true;
      f.word_start = true;
      return;
    case '(':
      word_end(f);
      // The "(" that may stand before a case pattern opens nothing.
      if (f.closes_on_paren && f.case_stage != CaseStage::kPattern) ++f.parens;
      f.command_position = true;
      f.word_start = true;
      return;
    case ')':
      word_end(f);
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
      word_end(f);
      f.word_start = true;
      f.command_position = true;
      line_end(s);
      return;
    case ';':
      word_end(f);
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
      word_end(f);
      // Between patterns a "|" separates them.
      if (f.case_stage != CaseStage::kPattern) f.command_position = true;
      f.word_start = true;
      return;
    case ' ':
    case '\t':
      word_end(f);
      f.word_start = true;
      return;
    default:
      word_character(f, c, true);
      f.word_start = false;
      return;
  }
}

void feed_double(Stack& s, char c) {
  Frame& f = s.back();
  if (f.escape) {
    f.escape = false;
    return;
  }
  if (take_dollar(s, c)) return;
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
void feed_brace(Stack& s, char c) {
  Frame& f = s.back();
  if (f.escape) {
    f.escape = false;
    return;
  }
  if (take_dollar(s, c)) return;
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

void feed_here_document(Stack& s, char c) {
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
  if (take_dollar(s, c)) return;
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

void feed_backquote(Stack& s, char c) {
  Frame& f = s.back();
  if (f.escape) {
    f.escape = false;
    // Before these a backslash is taken out; before any other character it stays.
    if (c != '$' && c != '`' && c != '\\' && !(f.in_double && c == '"')) feed_stack(f.inner, '\\');
    feed_stack(f.inner, c);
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
  feed_stack(f.inner, c);
}

void feed_stack(Stack& s, char c) {
  switch (s.back().kind) {
    case Kind::kCode:
      feed_code(s, c);
      return;
    case Kind::kSingle:
      if (c == '\'') close_frame(s);
      return;
    case Kind::kDouble:
      feed_double(s, c);
      return;
    case Kind::kBrace:
      feed_brace(s, c);
      return;
    case Kind::kHereDoc:
      feed_here_document(s, c);
      return;
    case Kind::kBackquote:
      feed_backquote(s, c);
      return;
  }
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

std::string quote_stack(const Stack& s, const std::string& value) {
  if (value.empty()) return value;
  const Frame& f = s.back();
  if (f.kind == Kind::kHereDoc) return in_here_document_frame(f, value);
  if (plain(value)) return value;
  switch (f.kind) {
    case Kind::kBackquote: {
      Stack inner = f.inner;
      std::string text;
      if (f.escape) {
        // With the backslash that waits, a backslash for the script inside.
        text = "\\";
        feed_stack(inner, '\\');
      }
      return prefixed(text, for_backquotes(quote_stack(inner, value), f.in_double));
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
      return prefixed(f.escape ? "\n" : "", outside_quotes(value));
    case Kind::kCode:
      if (f.comment) return as_literal(value);
      if (f.here_stage == HereStage::kWord && f.here_quote == '\'') return in_single_quotes(value);
      if (f.here_stage == HereStage::kWord && f.here_quote == '"') {
        return prefixed(f.here_escape ? "\\" : "", in_double_quotes(value, false));
      }
      // A waiting backslash would escape the value's first character; a line
      // continuation ends it first, as it leaves no character behind.
      return prefixed(f.escape || f.here_escape ? "\n" : "", outside_quotes(value));
    case Kind::kHereDoc:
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
  feed_stack(stack_, c);
}

void ShellQuoting::feed(std::string_view text) {
  for (char c : text) feed_stack(stack_, c);
}

std::string ShellQuoting::quote(const std::string& value) const {
  return quote_stack(stack_, value);
}

}  // namespace runpick
