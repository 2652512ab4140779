/*
 * Passes parameter lists to the handler and compares the status and the text on both outputs,
 * including lists that it must leave to the program without printing anything.
 */
#include "linux_options.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

// The empty string in the help shows that a blank line is kept as a line of its own.
const LinuxOptions kOptions{"toplist", "toplist [/?] [/T[s]] [@LIST]", [] {
                              return std::vector<std::string>{"Top 10", "", "end"};
                            }};

TEST(LinuxOptionsTest, HelpVersionAndUnknownOptions) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{}, -1, "", ""},
      {{"/T", "@DIRS.LST"}, -1, "", ""},
      {{"-h"}, -1, "", ""},  // a DOS option: the program's own
      {{"--help"}, 0, "Top 10\n\nend\n", ""},
      {{"/T", "--version"}, 0, "toplist (bbstools) " + std::string(bbs_version()) + "\n", ""},
      {{"--frobnicate"},
       2,
       "",
       "toplist: unknown option '--frobnicate'; usage: toplist [/?] [/T[s]] [@LIST] (or --help, "
       "--version)\n"},
      {{"--"},
       2,
       "",
       "toplist: unknown option '--'; usage: toplist [/?] [/T[s]] [@LIST] (or "
       "--help, --version)\n"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The handler writes to the descriptors and not through C++ streams; the capture redirects the
    // descriptors themselves, so it sees that text too.
    int status = handle_linux_options(c.args, kOptions);
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    std::string name = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(status, c.status) << name;
    EXPECT_EQ(out, c.out) << name;
    EXPECT_EQ(err, c.err) << name;
  }
  EXPECT_FALSE(bbs_version().empty());
  // "0" is the fallback for a build that does not define BBS_VERSION, so such a build fails here.
  EXPECT_NE(bbs_version(), "0");
}

}  // namespace
}  // namespace dos
