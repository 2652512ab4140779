/*
 * Runs describe_main with no file to describe and checks the usage screen it leaves on a headless
 * console. Because that console is already active, show_usage does not configure a terminal. The
 * help text is read from behind the program image, so each test first sets the program path to an
 * executable with or without that block.
 */
#include "usage_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "describe_test_support.h"
#include "dispatch.h"
#include "dos_env.h"
#include "headless_console.h"
#include "test_support.h"

namespace describe {
namespace {

using dos::testing::read_file;
using dos::testing::ScopedTempDir;
using dos::testing::write_file;
using testing::exit_code_of;

// The environment variable takes precedence over the source path set at build time, so the tests
// can run against a tree in another place.
std::string shipped_help() {
  const char* source = std::getenv("BBS_SOURCE");
  return read_file(std::string(source != nullptr ? source : DESCRIBE_SOURCE_ROOT) +
                   "/describe/help.txt");
}

TEST(UsageScreen, ShippedHelpTextIsTheTenLinesWithCrLf) {
  const std::string help = shipped_help();
  EXPECT_EQ(help.size(), 412u);
  std::string expected;
  for (const char* line :
       {"Podla obsahu suboru, ktoreho meno je uvedene ako prvy parameter,",
        "vytvori jeho popis a ulozi ho do suboru, ktoreho meno je uvedene",
        "ako druhy parameter. Pokial neuvediete druhy parameter, meno",
        "vytvoreneho suboru bude implicitne FILE_ID.DIZ", "", "Podporovane formaty suborov:",
        ".CDR - CorelDRAW! 3.0 (a asi aj vyssie)", ".MOD - zvukovy subor \"MODule\"",
        ".XM  - zvukovy subor extended \"MODule\"", ".S3M - zvukovy subor S3M"}) {
    expected += std::string(line) + "\r\n";
  }
  EXPECT_EQ(help, expected);
}

TEST(UsageScreen, ClearsPlaysBannerPrintsHelpAndEndsWith8) {
  ScopedTempDir dir;
  dos::HeadlessConsole console;
  // Colours, cursor and text are set up first so that clearing can be seen: background 1 and
  // foreground 14 give the attribute 0x1e checked below.
  dos::text_background(1);
  dos::text_colour(14);
  dos::goto_xy(30, 20);
  dos::write_text("old screen text");
  // The real executable image with the shipped block behind it.
  write_file("describe", testing::slurp("/proc/self/exe") + shipped_help());
  dos::set_params({}, dir.path() + "/describe");

  EXPECT_EQ(exit_code_of([] { describe_main(); }), kUsageExit);

  EXPECT_EQ(console.row_text(1).substr(0, 16), kBannerTitle);
  // Offset 71 is column 72, so the eight digits end in column 79.
  EXPECT_EQ(console.row_text(1).substr(71, 8), kReferenceNumber);
  EXPECT_EQ(console.row_text(2).substr(0, 65),
            "Podla obsahu suboru, ktoreho meno je uvedene ako prvy parameter, ");
  // The help starts on row 2, so its empty fifth line falls on row 6 and its tenth line on row 11.
  // The line end after that leaves the cursor at column 1 of row 12.
  EXPECT_EQ(console.row_text(6), std::string(80, ' '));
  EXPECT_EQ(console.row_text(11).substr(0, 25), ".S3M - zvukovy subor S3M ");
  EXPECT_EQ(console.row_text(20), std::string(80, ' '));  // cleared
  EXPECT_EQ(console.attr(80, 25), 0x1e);                  // cleared in the current colours
  EXPECT_EQ(console.screen().cursor_row, 12);
  EXPECT_EQ(console.screen().cursor_column, 1);
  EXPECT_EQ(console.backend().current_tone, 0);
  EXPECT_EQ(console.backend().keys.size(), 0u);
}

TEST(UsageScreen, NoBlockShowsTheBannerAloneAndStillEndsWith8) {
  ScopedTempDir dir;
  dos::HeadlessConsole console;
  // The bare test executable has no help block behind it.
  dos::set_params({"/?"}, "/proc/self/exe");
  EXPECT_EQ(exit_code_of([] { describe_main(); }), kUsageExit);
  EXPECT_EQ(console.row_text(1).substr(0, 16), kBannerTitle);
  EXPECT_EQ(console.row_text(2), std::string(80, ' '));
  EXPECT_EQ(console.screen().cursor_row, 2);
}

}  // namespace
}  // namespace describe
