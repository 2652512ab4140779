#include "macros.h"

#include <gtest/gtest.h>

#include <string>

namespace runpick {
namespace {

const MacroValues kReadme = make_macro_values("C:\\DOC\\README.TXT");

TEST(MacroValuesTest, SplitsTheNameWholeIntoStemAndExtension) {
  EXPECT_EQ(kReadme.file_argument, "C:\\DOC\\README.TXT");
  EXPECT_EQ(kReadme.file_stem, "C:\\DOC\\README");
  EXPECT_EQ(kReadme.file_extension, ".TXT");

  struct Case {
    std::string argument, stem, extension;
  } cases[] = {
      // Longer than 8.3: nothing is cut, so the stem and extension still name the file.
      {"/home/sysop/documentation.text", "/home/sysop/documentation", ".text"},
      {"/very/long/directory/name/that/goes/on/and/on/for/more/than/sixty/seven/chars/a.b",
       "/very/long/directory/name/that/goes/on/and/on/for/more/than/sixty/seven/chars/a", ".b"},
      {"archive.tar.gz", "archive", ".tar.gz"},
      {"dir.d/README", "dir.d/README", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const MacroValues v = make_macro_values(c.argument);
    EXPECT_EQ(v.file_argument, c.argument);
    EXPECT_EQ(v.file_stem, c.stem) << c.argument;
    EXPECT_EQ(v.file_extension, c.extension) << c.argument;
  }
}

TEST(ExpandCommandTest, WorkedExamplesAndEdges) {
  const MacroValues none;
  struct Case {
    std::string line;
    const MacroValues* values;
    std::string result;
  } cases[] = {
      {"    edit !.!", &kReadme, "edit C:\\DOC\\README.TXT   "},
      {"  copy ! a:", &kReadme, "copy .TXT  a:"},
      {" ! x", &kReadme, "C:\\DOC\\README x"},
      {"\tdel x.! /q", &kReadme, "del x..TXT  /q"},
      {" dir /w", &kReadme, "dir /w"},
      // Without "/F:" each macro leaves only its blanks.
      {" edit !.!", &none, "edit    "},
      {" copy ! a:", &none, "copy   a:"},
      {" ! x", &none, " x"},
      {" del x.! /q", &none, "del x.  /q"},
      // Blanks and tabs only.
      {" \t \t ", &kReadme, ""},
      {"", &kReadme, ""},
      // ";" is nothing special inside a body line.
      {"  ;echo !.!", &kReadme, ";echo C:\\DOC\\README.TXT   "},
      // Tabs after the first other character are copied; the rules test for blanks only.
      {" a\t!\tb", &kReadme, "a\t!\tb"},
      {" type\t!.!\tx", &kReadme, "type\tC:\\DOC\\README.TXT   \tx"},
      // A "!" at the end of the line: after a blank or a dot it is the extension,
      // after any other character it is copied.
      {" type x !", &kReadme, "type x .TXT "},
      {" type x.!", &kReadme, "type x..TXT "},
      {" type x!", &kReadme, "type x!"},
      {" !", &kReadme, "!"},
      {" !.", &kReadme, "C:\\DOC\\README "},
      {" cp !.bak", &kReadme, "cp C:\\DOC\\README bak"},
      // "!.!" is taken before the stem rule could see its "!" and ".".
      {" !.!.!", &kReadme, "C:\\DOC\\README.TXT   ..TXT "},
      // A "!" before a dot after a blank is the stem, not the extension.
      {" x !.y", &kReadme, "x C:\\DOC\\README y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expand_command(c.line, *c.values), c.result) << "[" << c.line << "]";
  }
}

TEST(ExpandCommandTest, ResultIsNotCut) {
  const std::string long_name = "/srv/files/" + std::string(300, 'n') + ".txt";
  const std::string result = expand_command(" del !.!", make_macro_values(long_name));
  EXPECT_EQ(result, "del " + long_name + "   ");
}

TEST(ExpandForShellTest, OutsideQuotesEachValueIsQuotedOnlyWhenItNeedsIt) {
  auto expand = [](const std::string& line, const std::string& argument) {
    ShellQuoting shell;
    return expand_command(line, make_macro_values(argument), shell);
  };
  // Plain names: the same bytes as for an interpreter.
  for (const char* line : {" edit !.!", "  copy ! a:", " ! x", " del x.! /q", " type x !"}) {
    EXPECT_EQ(expand(line, "/srv/files/readme.txt"),
              expand_command(line, make_macro_values("/srv/files/readme.txt")))
        << line;
  }
  EXPECT_EQ(expand(" edit !.!", "my dir/a;b.t$t"), "edit 'my dir/a;b.t$t'   ");
  EXPECT_EQ(expand(" x ! !.y x.!", "my dir/a;b.t$t"), "x '.t$t'  'my dir/a;b' y x.'.t$t' ");
  // No "/F:": the macros still leave nothing but their blanks.
  EXPECT_EQ(expand(" edit !.!", ""), "edit    ");
  // The shell's view goes on from one line to the next.
  ShellQuoting shell;
  const MacroValues odd = make_macro_values("it's");
  EXPECT_EQ(expand_command(" echo 'a", odd, shell), "echo 'a");
  shell.feed('\n');
  EXPECT_EQ(expand_command(" !.!'", odd, shell), "it'\\''s   '");
}

}  // namespace
}  // namespace runpick
