/*
 * Checks parse_parameters with tables of parameter lists, then the functions that read the running
 * program's own parameters. A set of names or a fixed answer replaces the file probe, so no result
 * depends on the machine's files. The tests that call dos::set_params change state that outlives
 * them, so each empties the list before it ends.
 */
#include "parameters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dos_env.h"
#include "linux_options.h"

namespace runpick {
namespace {

struct Case {
  std::vector<std::string> params;
  bool help;
  std::string menu_file;
  std::string file_argument;
};

std::string show(const std::vector<std::string>& params) {
  std::string s;
  for (const std::string& p : params) s += "[" + p + "]";
  return s;
}

void check(const Case& c, const std::set<std::string>& files) {
  const Parameters p =
      parse_parameters(c.params, [&files](const std::string& n) { return files.count(n) > 0; });
  EXPECT_EQ(p.help, c.help) << show(c.params);
  // A help request makes parse_parameters return at once with what it had read so far: for MY.MNU,
  // -h, /F:x the menu_file is still MY.MNU, though the table row has it empty. The other fields
  // are therefore compared only without help.
  if (c.help) return;
  EXPECT_EQ(p.menu_file, c.menu_file) << show(c.params);
  EXPECT_EQ(p.macros.file_argument, c.file_argument) << show(c.params);
}

TEST(ParseParametersTest, EachOptionCharacter) {
  for (const std::string opt : {"-", "/", "\\"}) {
    // A lone option character has no second one, so it is ignored and not taken as a menu file.
    const Case cases[] = {
        {{opt + "h"}, true, "", ""},
        {{opt + "H"}, true, "", ""},
        {{opt + "?"}, true, "", ""},
        {{opt + "x", "MY.MNU"}, false, "MY.MNU", ""},
        {{opt}, false, "", ""},
        {{opt + "F:a.txt"}, false, "", "a.txt"},
        {{opt + "f:B.TXT"}, false, "", "B.TXT"},
    };
    for (const Case& c : cases) check(c, {});
  }
}

TEST(ParseParametersTest, OrderHelpAndFileOption) {
  // The name after /F starts at the fourth character: /F and /F: are too short and give an empty
  // one, /Fx:y gives :y.
  const Case cases[] = {
      {{}, false, "", ""},
      {{"?"}, true, "", ""},
      {{"?anything"}, true, "", ""},
      {{"MY.MNU", "/F:C:\\DOC\\README.TXT"}, false, "MY.MNU", "C:\\DOC\\README.TXT"},
      {{"/F:C:\\DOC\\README.TXT", "MY.MNU"}, false, "MY.MNU", "C:\\DOC\\README.TXT"},
      {{"A.MNU", "B.MNU"}, false, "B.MNU", ""},
      {{"/F:one", "/F:two"}, false, "", "two"},
      {{"/F"}, false, "", ""},
      {{"/F:"}, false, "", ""},
      {{"/F=X.TXT"}, false, "", "X.TXT"},  // the third character is not looked at
      {{"/Fx:y"}, false, "", ":y"},
      {{"MY.MNU", "-h", "/F:x"}, true, "", ""},
  };
  for (const Case& c : cases) check(c, {});
}

TEST(ParseParametersTest, AnAbsolutePathThatExistsIsAMenuFile) {
  // The file probe matches wildcards: "/?" finds a one-character name in "/".
  const std::set<std::string> files = {"/home/me/VC.MNU", "/?", "/h*"};
  // A name that is not found is judged by its second character: /home/you/VC.MNU reads as h and
  // asks for help, /srv/NC.MNU as s and is ignored. The wildcard names are in the set, yet the
  // parser rules them out before it asks the probe.
  const Case cases[] = {
      {{"/home/me/VC.MNU"}, false, "/home/me/VC.MNU", ""},
      {{"/home/you/VC.MNU"}, true, "", ""},  // no such file: the option "h"
      {{"/srv/NC.MNU"}, false, "", ""},      // no such file: an ignored option
      {{"/F:/home/me/VC.MNU"}, false, "", "/home/me/VC.MNU"},
      {{"/?"}, true, "", ""},  // a wildcard name is never taken as the menu file
      {{"/h*"}, true, "", ""},
  };
  for (const Case& c : cases) check(c, files);
}

TEST(ParseParametersTest, ReadsTheProgramsParameters) {
  dos::set_params({"MY.MNU", "/F:x.txt"});
  EXPECT_EQ(program_parameters(), (std::vector<std::string>{"MY.MNU", "/F:x.txt"}));
  dos::set_params({});
  EXPECT_TRUE(program_parameters().empty());
}

TEST(ParseParametersTest, AfterTheEndOfOptionsEveryParameterIsTheMenuFile) {
  const auto none = [](const std::string&) { return false; };
  struct EndCase {
    std::vector<std::string> params;
    std::size_t first_operand;
    bool help;
    std::string menu_file;
    std::string file_argument;
  } cases[] = {
      {{"-x.mnu"}, 0, false, "-x.mnu", ""},
      {{"/F:a.txt", "/?"}, 1, false, "/?", "a.txt"},
      {{"/F:a.txt", "?menu", "/F:b.txt"}, 1, false, "/F:b.txt", "a.txt"},
      {{"/h", "-x.mnu"}, 1, true, "", ""},  // the help before "--" still counts
  };
  for (const EndCase& c : cases) {
    const Parameters p = parse_parameters(c.params, none, c.first_operand);
    EXPECT_EQ(p.help, c.help) << show(c.params);
    EXPECT_EQ(p.menu_file, c.menu_file) << show(c.params);
    EXPECT_EQ(p.macros.file_argument, c.file_argument) << show(c.params);
  }
  // The running program's "--", as the start took it out.
  dos::set_params({"/F:x.txt", "-x.mnu"});
  // Parameters count from 1 here but from 0 in the result, so 2 gives 1.
  dos::set_first_operand(2);
  EXPECT_EQ(program_first_operand(), 1u);
  // With 0 no parameter is an operand, and the result is the largest size_t, an index the parser's
  // loop never reaches.
  dos::set_first_operand(0);
  EXPECT_EQ(program_first_operand(), static_cast<std::size_t>(-1));
  dos::set_params({});
}

}  // namespace
}  // namespace runpick
