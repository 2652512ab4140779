/*
 * Checks parameters, environment lookups and the date against values the tests set themselves or
 * read directly from the system. Parameters and environment variables are shared by the whole
 * process, so tests set what they need first.
 */
#include "dos_env.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>

namespace dos {
namespace {

TEST(DosEnvTest, ParamsComeAsGivenAndPastTheLastAreEmpty) {
  set_params({"FILE ONE.TXT", "/X"}, "/opt/bbs/editor");
  EXPECT_EQ(param_count(), 2);
  EXPECT_EQ(param_str(0), "/opt/bbs/editor");
  EXPECT_EQ(param_str(1), "FILE ONE.TXT");
  EXPECT_EQ(param_str(2), "/X");
  EXPECT_EQ(param_str(3), "");
  // Negative indexes get the same empty answer as those past the end.
  EXPECT_EQ(param_str(-1), "");
}

TEST(DosEnvTest, InitParamsKeepsArgvAndFindsTheRealProgram) {
  char a0[] = "some/relative/name";
  char a1[] = "one";
  char a2[] = "";
  char* argv[] = {a0, a1, a2, nullptr};
  init_params(3, argv);
  EXPECT_EQ(param_count(), 2);
  EXPECT_EQ(param_str(1), "one");
  // An empty argument still counts as a parameter and keeps its place.
  EXPECT_EQ(param_str(2), "");
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(param_str(0), std::string(self, static_cast<std::size_t>(n)));
}

TEST(DosEnvTest, GetEnvUpperCasesAndCuts) {
  // Exactly 31 characters, so the longer name looked up below is cut back to this one.
  std::string long_name(31, 'Q');
  setenv(long_name.c_str(), "thirty-one", 1);
  setenv("BBS_TEST_VALUE", std::string(300, 'v').c_str(), 1);
  setenv("COMSPEC", "C:\\COMMAND.COM", 1);
  EXPECT_EQ(get_env("comspec"), "C:\\COMMAND.COM");
  EXPECT_EQ(get_env(long_name + "EXTRA"), "thirty-one");  // the name is cut to 31
  EXPECT_EQ(get_env("bbs_test_value"), std::string(255, 'v'));
  EXPECT_EQ(get_env("BBS_NO_SUCH_VARIABLE"), "");
  EXPECT_EQ(get_env(""), "");
  // Removes the variables again, as they would outlast this test.
  unsetenv(long_name.c_str());
  unsetenv("BBS_TEST_VALUE");
  unsetenv("COMSPEC");
}

TEST(DosEnvTest, DateIsTodayWithAMatchingWeekday) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  Date d = get_date();
  if (d.day != tm.tm_mday) {  // midnight passed between the two reads
    now = std::time(nullptr);
    localtime_r(&now, &tm);
  }
  EXPECT_EQ(d.year, tm.tm_year + 1900);
  EXPECT_EQ(d.month, tm.tm_mon + 1);
  EXPECT_EQ(d.day, tm.tm_mday);
  // Zeller's rule from the date alone gives the same weekday.
  int y = d.year, m = d.month;
  // The rule counts January and February as months 13 and 14 of the year before.
  if (m < 3) {
    m += 12;
    --y;
  }
  int h = (d.day + 13 * (m + 1) / 5 + y % 100 + (y % 100) / 4 + (y / 100) / 4 + 5 * (y / 100)) % 7;
  // Zeller's result has Saturday as 0, so adding 6 modulo 7 moves Sunday from 1 to 0 and Saturday
  // from 0 to 6.
  EXPECT_EQ(d.day_of_week, (h + 6) % 7);
}

}  // namespace
}  // namespace dos
