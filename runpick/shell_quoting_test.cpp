// Menu lines with "!" macros in every kind of spot, run by /bin/sh through run_entry
// with hostile and plain names: the command must get the name's exact bytes and the
// shell must run nothing of it.
#include "shell_quoting.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "command.h"
#include "entry_runner.h"
#include "headless_console.h"
#include "macros.h"
#include "test_support.h"

namespace runpick {
namespace {

using dos::testing::read_file;
using dos::testing::write_file;

std::set<std::string> listing() {
  std::set<std::string> names;
  DIR* d = ::opendir(".");
  while (dirent* e = ::readdir(d)) names.insert(e->d_name);
  ::closedir(d);
  return names;
}

bool plain(const std::string& v) {
  return dos::sh_quote_if_needed(v) == v;
}

// Where nothing can be escaped, a line end and a Ctrl-Z become "?".
std::string literal(std::string v) {
  for (char& c : v) {
    if (c == '\n' || c == '\x1a') c = '?';
  }
  return v;
}

const std::string kNames[] = {
    "$(touch PWNED)",
    "`touch PWNED`",
    "a;touch PWNED",
    "a|touch PWNED&",
    "it's \"$(touch PWNED)\"",
    "x'; touch PWNED; '",
    "x\"; touch PWNED; \"",
    "x\ntouch PWNED\n",
    "a\nEOF\ntouch PWNED\nEOF\nb",
    "EOF\ntouch PWNED",
    "}$(touch PWNED){",
    "${HOME}$HOME",
    "\\",
    "a\\",
    "\\\"",
    "'",
    "\"",
    "`",
    "$",
    "a b  c\td",
    "*",
    "#x # y",
    "EOF",
    "cr\r\nlf",
    "lone\rcr",
    "ctrl\x1az",
    "~root",
    "-n",
    "readme.txt",
    "/srv/files/read-me_1.txt",
};

struct Template {
  std::vector<std::string> lines;  // the entry's body lines
  // What the file "got" holds for the name; nothing: only that nothing ran.
  std::function<std::optional<std::string>(const std::string&)> expected;
};

std::optional<std::string> same(const std::string& v) {
  return v + "\n";
}
std::optional<std::string> with_blanks(const std::string& v) {
  return v + "   \n";
}

const Template kTemplates[] = {
    // Outside quotes, inside double and inside single quotes.
    {{"  printf '%s\\n' !.! > @"}, same},
    {{"  printf '%s\\n' \"!.!\" > @"}, with_blanks},
    {{"  printf '%s\\n' '!.!' > @"}, with_blanks},
    // After a backslash: outside quotes it escapes an ordinary character away, inside
    // double quotes it stays before one.
    {{"  printf '%s\\n' \\!.! > @"}, same},
    {{"  printf '%s\\n' \"\\!.!\" > @"},
     [](const std::string& v) -> std::optional<std::string> { return "\\" + v + "   \n"; }},
    // Quotes left open across lines.
    {{"  printf '%s\\n' \"first", "  !.!\" > @"},
     [](const std::string& v) -> std::optional<std::string> { return "first\n" + v + "   \n"; }},
    {{"  printf '%s\\n' 'first", "  !.!' > @"},
     [](const std::string& v) -> std::optional<std::string> { return "first\n" + v + "   \n"; }},
    // Command substitutions, with quotes of their own inside double quotes.
    {{"  printf '%s\\n' \"$(printf '%s' \"!.!\")\" > @"}, with_blanks},
    {{"  printf '%s\\n' \"$(echo ')' >/dev/null; printf '%s' '!.!')\" > @"}, with_blanks},
    {{"  printf '%s\\n' \"`printf '%s' \"!.!\"`\" > @"}, with_blanks},
    {{"  x=`printf '%s' '!.!'`; printf '%s\\n' \"$x\" > @"}, with_blanks},
    {{"  x=`printf '%s' \"\\`printf '%s' \\\\\"!.!\\\\\"\\`\"`; printf '%s\\n' \"$x\" > @"},
     with_blanks},
    {{"  printf '%s\\n' \"$(( 1 + 1 ))!.!\" > @"},
     [](const std::string& v) -> std::optional<std::string> { return "2" + v + "   \n"; }},
    // A case command inside a substitution: the ")" of a pattern does not end it.
    {{"  printf '%s\\n' \"$(case a in a) printf '%s' \"!.!\";; esac)\" > @"}, with_blanks},
    {{"  printf '%s\\n' \"$(case a in (a|b) printf '%s' \"!.!\";; esac)\" > @"}, with_blanks},
    {{"  printf '%s\\n' \"$(case case in x|case) case b in b) printf '%s' \"!.!\";; esac;;",
      "  esac)\" > @"},
     with_blanks},
    {{"  printf '%s\\n' \"$(echo case esac >/dev/null; printf '%s' \"!.!\")\" > @"}, with_blanks},
    {{"  printf '%s\\n' \"$(if true; then case x in *) printf '%s' \"!.!\"; esac; fi)\" > @"},
     with_blanks},
    // Parameter expansions.
    {{"  printf '%s\\n' \"${NOT_SET_X-!.!}\" > @"}, with_blanks},
    {{"  printf '%s\\n' ${NOT_SET_X-!.!} > @"}, same},
    // A comment: nothing of it runs.
    {{"  printf 'ok\\n' > @ # !.!", "  printf 'ok\\n' >> @"},
     [](const std::string&) -> std::optional<std::string> { return "ok\nok\n"; }},
    // Here-documents, expanded and literal.
    {{"  cat > @ <<EOF", "  !.!", "  EOF"}, with_blanks},
    {{"  cat > @ <<'EOF'", "  !.!", "  EOF", "  printf 'after\\n' >> @"},
     [](const std::string& v) -> std::optional<std::string> {
       return (v == "EOF" ? "?OF" : literal(v)) + "   \nafter\n";
     }},
    // A "$" before the macro: a name that is no plain word stays apart from it.
    {{"  printf '%s\\n' $!.! > @"},
     [](const std::string& v) -> std::optional<std::string> {
       if (plain(v)) return std::nullopt;
       return "$" + v + "\n";
     }},
    {{"  printf '%s\\n' \"$!.!\" > @"},
     [](const std::string& v) -> std::optional<std::string> {
       if (plain(v)) return std::nullopt;
       return "$" + v + "   \n";
     }},
    // Stem and extension, each written for its spot.
    {{"  printf '%s|%s\\n' \"! x\" 'x.!' > @"},
     [](const std::string& v) -> std::optional<std::string> {
       const MacroValues m = make_macro_values(v);
       return m.file_stem + " x|x." + m.file_extension + " \n";
     }},
};

class ShellQuotingTest : public ::testing::Test {
 protected:
  void SetUp() override { ::unsetenv("COMSPEC"); }
  dos::testing::ScopedTempDir dir_;
};

// The file's contents, or a note that it was not made.
std::string contents(const std::string& name) {
  return ::access(name.c_str(), F_OK) == 0 ? read_file(name) : "(no file " + name + ")";
}

TEST_F(ShellQuotingTest, EveryNameReachesTheCommandWhereverTheMacroStands) {
  // One entry runs every template, each writing the file got<k>: a spot that is
  // followed wrongly shows in its own file, and in those of the templates after it.
  std::string menu = "All\r\n";
  int k = 0;
  for (const Template& t : kTemplates) {
    const std::string got = "got" + std::to_string(++k);
    for (std::string line : t.lines) {
      const std::size_t at = line.find('@');
      if (at != std::string::npos) line.replace(at, 1, got);
      menu += line + "\r\n";
    }
  }
  write_file("VC.MNU", menu);
  dos::HeadlessConsole con;
  const std::set<std::string> before = listing();
  for (const std::string& name : kNames) {
    run_entry("VC.MNU", "All", make_macro_values(name));
    std::set<std::string> after = listing();
    k = 0;
    for (const Template& t : kTemplates) {
      const std::string got = "got" + std::to_string(++k);
      if (const auto expected = t.expected(name)) {
        EXPECT_EQ(contents(got), *expected) << got << " [" << name << "] " << t.lines.front();
      }
      after.erase(got);
      ::unlink(got.c_str());
    }
    EXPECT_EQ(after, before) << "[" << name << "]";  // no PWNED, and the batch file is gone
    ::unlink("PWNED");
  }
}

TEST_F(ShellQuotingTest, AValueNeverMakesUpTheEndWordOfAHereDocument) {
  // End words with blanks, which a macro's own blanks could complete; with "<<-" a
  // line's leading tabs do not count.
  write_file("VC.MNU",
             "Literal\r\n"
             "  cat > got <<'EOF   '\r\n"
             "  !.!\r\n"
             "  EOF   \r\n"
             "  printf 'after\\n' >> got\r\n"
             "Strip\r\n"
             "  cat > got <<-'EOF   '\r\n"
             "  !.!\r\n"
             "  EOF   \r\n"
             "  printf 'after\\n' >> got\r\n");
  dos::HeadlessConsole con;
  struct Case {
    const char* title;
    std::string name;
    std::string got;
  } cases[] = {
      {"Literal", "EOF", "?OF   \nafter\n"},
      {"Literal", "EOX", "EOX   \nafter\n"},
      {"Strip", "\t\tEOF", "?\tEOF   \nafter\n"},
      {"Strip", "EOF", "?OF   \nafter\n"},
  };
  for (const Case& c : cases) {
    run_entry("VC.MNU", c.title, make_macro_values(c.name));
    EXPECT_EQ(contents("got"), c.got) << c.title << " [" << c.name << "]";
  }
}

TEST_F(ShellQuotingTest, AnInterpreterGetsTheBytesAsTheyAre) {
  write_file("VC.MNU", "Q\r\n  echo \"!.!\" '!.!' \\!.!\r\n");
  write_file("record.sh", "#!/bin/sh\ncp RUNPICK.BAT seen.bat\n");
  ASSERT_EQ(::chmod("record.sh", 0755), 0);
  ::setenv("COMSPEC", (dir_.path() + "/record.sh").c_str(), 1);
  dos::HeadlessConsole con;
  run_entry("VC.MNU", "Q", make_macro_values("it's \"$(x)\""));
  ::unsetenv("COMSPEC");
  EXPECT_EQ(read_file("seen.bat"),
            "echo \"it's \"$(x)\"   \" 'it's \"$(x)\"   ' \\it's \"$(x)\"   \r\n");
}

TEST(ShellQuotingUnitTest, PlainNamesAndEmptyValuesAreWrittenAsTheyAreEverywhere) {
  for (const char* prefix : {"", "echo \"", "echo '", "echo \\", "echo $(", "echo `", "x ${y-",
                             "echo \"${y-", "# ", "cat <<E\n", "cat <<'E'\n"}) {
    ShellQuoting shell;
    shell.feed(prefix);
    EXPECT_EQ(shell.quote("/srv/files/read-me_1.txt"), "/srv/files/read-me_1.txt") << prefix;
    EXPECT_EQ(shell.quote(""), "") << prefix;
  }
}

}  // namespace
}  // namespace runpick
