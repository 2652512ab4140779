/*
 * Runs parse_parameters over tables of command lines, with a set of names standing for the files
 * that exist. Each table row goes through check(), which compares the help flag, the menu file and
 * the macro file. The last test covers program_parameters(), which reads the parameters set for
 * the whole process.
 */
#include "parameters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dos_env.h"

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

// `files` is all that the probe finds, matched letter for letter; an empty set makes each
// parameter with a leading "/" an option.
void check(const Case& c, const std::set<std::string>& files) {
  const Parameters p =
      parse_parameters(c.params, [&files](const std::string& n) { return files.count(n) > 0; });
  EXPECT_EQ(p.help, c.help) << show(c.params);
  // Parsing stops at the help option, so the other fields hold only what came before it: "MY.MNU
  // -h /F:x" leaves the menu file set and the macros empty. They are not compared.
  if (c.help) return;
  EXPECT_EQ(p.menu_file, c.menu_file) << show(c.params);
  EXPECT_EQ(p.macros.file_argument, c.file_argument) << show(c.params);
}

TEST(ParseParametersTest, EachOptionCharacter) {
  for (const std::string opt : {"-", "/", "\\"}) {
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
  // The file name starts at the fourth character: "/Fx:y" gives ":y", while "/F" and "/F:" are too
  // short and give an empty name.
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
  // The whole parameter must be an existing name. "/F:/home/me/VC.MNU" is not in the set, so it
  // stays an option although the path inside it is.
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
  // With no parameters the count is 0, and the loop from 1 adds nothing.
  dos::set_params({});
  EXPECT_TRUE(program_parameters().empty());
}

}  // namespace
}  // namespace runpick
