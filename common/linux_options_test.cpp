/*
 * Runs the option handling on fixed argument lists and compares status, captured output and
 * remaining parameters with tables of expected values. One test passes a vector straight to
 * handle_linux_options, another checks the version line alone, and the last goes through
 * start_program and then asks param_str, is_operand and is_help_form about each parameter. Those
 * calls take no handle, so they read state that start_program leaves behind for the whole process.
 */
#include "linux_options.h"

#include <gtest/gtest.h>

#include "dos_env.h"
#include "dos_error.h"

namespace dos {
namespace {

// The empty middle line must come out as a blank line: "Top 10\n\nend\n".
const LinuxOptions kOptions{"toplist", "1.0", "toplist [/?] [/T[s]] [@LIST]", [] {
                              return std::vector<std::string>{"Top 10", "", "end"};
                            }};

const std::string kPackage(bbs_version());

TEST(LinuxOptionsTest, HelpVersionEndOfOptionsAndUnknownOptions) {
  const std::string usage_error_tail =
      "; usage: toplist [/?] [/T[s]] [@LIST] (or --help, --version)\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    std::vector<std::string> params;  // what the program goes on with (status -1)
    // Zero-based index in params where operands begin: {"/T", "--", "--help", "--"} gives 1, as
    // only "/T" came before the first "--". With no "--" it equals the number of params.
    std::size_t first_operand;
  } cases[] = {
      {{}, -1, "", "", {}, 0},
      {{"/T", "@DIRS.LST"}, -1, "", "", {"/T", "@DIRS.LST"}, 2},
      {{"-h"}, -1, "", "", {"-h"}, 1},  // a DOS option: the program's own
      {{"--help"}, 0, "Top 10\n\nend\n", "", {}, 0},
      {{"/T", "--version"}, 0, "toplist 1.0 (bbstools " + kPackage + ")\n", "", {}, 0},
      {{"--frobnicate"}, 2, "", "toplist: unknown option '--frobnicate'" + usage_error_tail, {}, 0},
      // "--" ends the options: it goes, and what follows it is never looked at.
      {{"--"}, -1, "", "", {}, 0},
      {{"--", "-h"}, -1, "", "", {"-h"}, 0},
      {{"/T", "--", "--help", "--"}, -1, "", "", {"/T", "--help", "--"}, 1},
      {{"--", "--frobnicate"}, -1, "", "", {"--frobnicate"}, 0},
      {{"--x", "--"}, 2, "", "toplist: unknown option '--x'" + usage_error_tail, {}, 0},
  };
  for (const Case& c : cases) {
    std::string name;
    // Brackets show where each argument ends, so a failure reads as [/T][--version].
    for (const std::string& a : c.args) name += "[" + a + "]";
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const CommandLine line = handle_linux_options(c.args, kOptions);
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(line.status, c.status) << name;
    EXPECT_EQ(out, c.out) << name;
    EXPECT_EQ(err, c.err) << name;
    // Status 0 or 2 ends the program, so the params in those rows are only placeholders and are
    // not compared.
    if (c.status < 0) {
      EXPECT_EQ(line.params, c.params) << name;
      EXPECT_EQ(line.first_operand, c.first_operand) << name;
    }
  }
  // The expected texts above are built from bbs_version() itself and would match even an empty
  // version, so its value is checked separately.
  EXPECT_FALSE(bbs_version().empty());
  EXPECT_NE(bbs_version(), "0");
}

TEST(LinuxOptionsTest, VersionLineWithAndWithoutAnOwnVersion) {
  EXPECT_EQ(version_line(kOptions), "toplist 1.0 (bbstools " + kPackage + ")");
  EXPECT_EQ(version_line({"editor", "", "editor FILE", {}}), "editor (bbstools " + kPackage + ")");
}

TEST(LinuxOptionsTest, StartProgramTakesOutTheFirstEndOfOptions) {
  struct Case {
    std::vector<std::string> argv;
    std::vector<std::string> params;
    std::vector<bool> operand;  // is_operand(1..n)
    std::vector<bool> help;     // is_help_form(1..n)
  } cases[] = {
      {{"prog", "-h", "x"}, {"-h", "x"}, {false, false}, {true, false}},
      {{"prog", "--", "-h"}, {"-h"}, {true}, {false}},
      {{"prog", "/?", "--", "/?", "--"},
       {"/?", "/?", "--"},
       {false, true, true},
       {true, false, false}},
      {{"prog", "/H", "-?", "-hh", "/x", "?"},
       {"/H", "-?", "-hh", "/x", "?"},
       {false, false, false, false, false},
       {true, true, false, false, false}},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    // The argv pointers point into these strings, so storage must stay alive and unchanged while
    // they are used.
    std::vector<std::string> storage = c.argv;
    for (std::string& a : storage) argv.push_back(a.data());
    EXPECT_EQ(start_program(static_cast<int>(argv.size()), argv.data(), kOptions), -1);
    // Must be an ASSERT: the loop below indexes the expected vectors by param_count().
    ASSERT_EQ(param_count(), static_cast<int>(c.params.size())) << c.argv[1];
    for (int i = 1; i <= param_count(); ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      EXPECT_EQ(param_str(i), c.params[k]) << c.argv[1] << " " << i;
      EXPECT_EQ(is_operand(i), c.operand[k]) << c.argv[1] << " " << i;
      EXPECT_EQ(is_help_form(i), c.help[k]) << c.argv[1] << " " << i;
    }
  }
  // Clears what the last row left, so that later tests in this process do not see it.
  set_first_operand(0);
  set_program_name("");
}

}  // namespace
}  // namespace dos
