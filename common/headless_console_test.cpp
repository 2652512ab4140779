// The tests' console (testing/headless_console.h). Kept with common's tests: the
// library of the tests' console has no test program of its own.
#include "headless_console.h"

#include <gtest/gtest.h>

#include <csignal>

#include "console.h"

namespace dos {
namespace {

TEST(ConsoleSeam, HeadlessConsoleIsActiveOnlyWhileItLives) {
  EXPECT_FALSE(console_active());
  {
    HeadlessConsole hc;
    EXPECT_TRUE(console_active());
    EXPECT_EQ(&console(), &hc.console());
    {
      HeadlessConsole inner;
      EXPECT_EQ(&console(), &inner.console());
    }
    EXPECT_EQ(&console(), &hc.console());  // the outer one is back
  }
  EXPECT_FALSE(console_active());
}

TEST(HeadlessConsoleTest, KeysComeAsScriptedAfterASignalAndABreakThenRunOut) {
  HeadlessConsole con;
  con.keys("a\xe0");
  con.extended(72);
  con.key(13);
  HeadlessBackend& backend = con.backend();
  backend.pending_signal = SIGHUP;
  backend.break_now = true;
  EXPECT_TRUE(backend.break_pending());
  // The signal first, then the break, then the script; a code of 128 or more stays
  // positive.
  EXPECT_EQ(backend.wait_key(), kSignalKey + SIGHUP);
  EXPECT_EQ(backend.wait_key(), kBreakKey);
  EXPECT_FALSE(backend.break_pending());
  EXPECT_EQ(backend.wait_key(), 'a');
  EXPECT_EQ(backend.wait_key(), 0xe0);
  EXPECT_EQ(backend.wait_key(), kExtendedKey + 72);
  EXPECT_EQ(backend.wait_key(), 13);
  EXPECT_THROW(backend.wait_key(), KeysExhausted);
}

TEST(HeadlessConsoleTest, ANegativeDelayTakesNoTimeBack) {
  HeadlessConsole con;
  delay(100);
  delay(-5);
  EXPECT_EQ(con.backend().clock_ms, 100);
}

}  // namespace
}  // namespace dos
