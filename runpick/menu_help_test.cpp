/*
 * Checks the wording of the help text, then how it reaches the screen. The second test installs a
 * console without a terminal, lets show_menu_help write from a chosen cursor and colours, and
 * catches the exception that ends the program, so that the screen can still be compared
 * afterwards.
 */
#include "menu_help.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console.h"
#include "dos_error.h"
#include "headless_console.h"

namespace runpick {
namespace {

TEST(MenuHelpTest, TheFixedLines) {
  const auto& lines = menu_help_lines();
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "NC/VC style and *.MNU compatible program menu.");
  EXPECT_EQ(lines[3], "Run DOS commands and programs from NC.MNU or VC.MNU");
  EXPECT_EQ(lines[4], "Without parameters, check actual directory and program");
  EXPECT_EQ(lines[5], "directory for VC.MNU or NC.MNU");
  EXPECT_EQ(lines[6], "Optionally run with path and name of menu file: ");
  EXPECT_EQ(lines[7], "RUNPICK drive:path\\name /F:filename");
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(lines[10], "");
}

TEST(MenuHelpTest, WritesTheLinesAtTheCursorInItsColoursShowsThemAndEndsWithEight) {
  auto owned = std::make_unique<dos::HeadlessBackend>();
  // The console takes over the backend, so this reference is made before the move; it is good as
  // long as `console` lives.
  dos::HeadlessBackend& backend = *owned;
  backend.keep_shown = true;
  dos::Console console(std::move(owned));
  dos::set_console(&console);
  dos::goto_xy(1, 5);
  dos::text_colour(14);
  dos::text_background(1);
  int code = -1;
  try {
    show_menu_help();
  } catch (const dos::ProgramExit& e) {
    code = e.code;
  }
  dos::set_console(nullptr);
  EXPECT_EQ(code, 8);
  const auto& lines = menu_help_lines();
  EXPECT_EQ(dos::row_text(console.screen(), 4),
            std::string(80, ' '));  // above the cursor: untouched
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = static_cast<int>(i) + 5;
    // The padding needs each help line to fit in 80 columns: a longer one would make the unsigned
    // difference wrap.
    const std::string expected = lines[i] + std::string(80 - lines[i].size(), ' ');
    EXPECT_EQ(dos::row_text(console.screen(), row), expected) << row;
    // What the terminal was shown before the end is the whole text.
    EXPECT_EQ(dos::row_text(backend.shown, row), expected) << row;
    // In the colours at the cursor (an empty line writes no cell).
    if (!lines[i].empty()) {
      // 0x1E is background 1 in the high four bits and text colour 14 in the low four.
      EXPECT_EQ(console.screen().cells[row - 1][0].attr, 0x1E) << row;
    }
  }
  EXPECT_EQ(console.screen().cursor_row, 5 + static_cast<int>(lines.size()));
}

}  // namespace
}  // namespace runpick
