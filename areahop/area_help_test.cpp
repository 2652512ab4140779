#include "area_help.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console.h"
#include "dos_error.h"
#include "headless_console.h"

namespace areahop {
namespace {

TEST(AreaHelpTest, WritesTheLinesAtTheCursorInItsColoursShowsThemAndEndsWithEight) {
  auto owned = std::make_unique<dos::HeadlessBackend>();
  dos::HeadlessBackend& backend = *owned;
  backend.keep_shown = true;
  dos::Console console(std::move(owned));
  dos::set_console(&console);
  dos::goto_xy(1, 3);
  dos::text_colour(14);
  dos::text_background(1);
  int code = -1;
  try {
    show_area_help();
  } catch (const dos::ProgramExit& e) {
    code = e.code;
  }
  dos::set_console(nullptr);
  EXPECT_EQ(code, 8);
  const auto& lines = area_help_lines();
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(dos::row_text(console.screen(), 2),
            std::string(80, ' '));  // above the cursor: untouched
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = static_cast<int>(i) + 3;
    const std::string expected = lines[i] + std::string(80 - lines[i].size(), ' ');
    EXPECT_EQ(dos::row_text(console.screen(), row), expected) << row;
    // What the terminal was shown before the end is the whole text.
    EXPECT_EQ(dos::row_text(backend.shown, row), expected) << row;
    // In the colours at the cursor (an empty line writes no cell).
    if (!lines[i].empty()) {
      EXPECT_EQ(console.screen().cells[row - 1][0].attr, 0x1E) << row;
    }
  }
  EXPECT_EQ(backend.suspends, 1);
  EXPECT_EQ(console.screen().cursor_row, 23);
  EXPECT_EQ(console.screen().cursor_column, 1);
}

}  // namespace
}  // namespace areahop
