#include "line_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor_test_support.h"

namespace editor {
namespace {

using testing::EditorTest;
using testing::repeat;

TEST_F(EditorTest, InitEditorGivesOneBlankLineAndTheStartState) {
  state.compose_mode = true;  // left as it is
  state.insert_mode = false;
  state.cursor_column = 9;
  for (int row = 1; row <= 25; ++row) mark(5, row, 'q');
  init_editor();
  EXPECT_EQ(lines(), std::vector<std::string>{" "});
  EXPECT_EQ(state.top_line, state.first_line);
  EXPECT_EQ(state.current_line, state.first_line);
  EXPECT_EQ(state.first_line->prev, nullptr);
  EXPECT_EQ(state.first_line->next, nullptr);
  EXPECT_EQ(state.cursor_column, 1);
  EXPECT_EQ(state.cursor_row, 1);
  EXPECT_TRUE(state.insert_mode);
  EXPECT_TRUE(state.compose_mode);
  EXPECT_TRUE(state.redraw_pending);
  EXPECT_FALSE(state.redraw_line_only);
  // Screen rows 2 to 15 are blanked, nothing else.
  EXPECT_EQ(at(5, 1), 'q');
  for (int row = 2; row <= 15; ++row) EXPECT_EQ(con.row_text(row), repeat(' ', 80)) << row;
  EXPECT_EQ(at(5, 16), 'q');
}

TEST_F(EditorTest, ALineKeepsAtMost79Characters) {
  init_editor();
  state.first_line->set(repeat('x', 100));
  EXPECT_EQ(state.first_line->str(), repeat('x', 79));
  state.first_line->set("");
  EXPECT_EQ(state.first_line->length, 0);
}

TEST_F(EditorTest, AnUnmetRequestShowsTheMessageThenBlanksRow25) {
  init_editor();
  mark(30, 25, 'm');
  dos::text_background(2);
  line_pool().set_limit(line_pool().in_use());
  LineRecord* slot = state.first_line;
  EXPECT_FALSE(new_line_record(slot));
  EXPECT_EQ(slot, nullptr);
  EXPECT_GT(con.backend().clock_ms, 0);  // held on the screen for a moment
  EXPECT_EQ(con.row_text(25), repeat(' ', 80));
  EXPECT_EQ(con.attr(30, 25) >> 4, 2);
  // Given room again, the request is met.
  line_pool().set_limit(0);
  EXPECT_TRUE(new_line_record(slot));
  free_line_record(slot);
}

// Keeps row 25 as it stood at each showing of the screen: its characters, and a "c"
// for each cell in the current colours.
struct Row25Recorder : dos::HeadlessBackend {
  std::vector<std::string> shown;
  std::vector<std::string> coloured;
  void present(const dos::ScreenState& screen) override {
    HeadlessBackend::present(screen);
    std::string row;
    std::string colours;
    for (const dos::Cell& cell : screen.cells[24]) {
      row += static_cast<char>(cell.ch);
      colours += cell.attr == screen.attr ? 'c' : '.';
    }
    shown.push_back(row);
    coloured.push_back(colours);
  }
};

TEST_F(EditorTest, TheLowMemoryMessageStandsOnRow25WhileItIsHeld) {
  init_editor();  // one record in use, so that a limit of one leaves none
  auto backend = std::make_unique<Row25Recorder>();
  Row25Recorder& recorder = *backend;
  dos::Console console(std::move(backend));
  dos::set_console(&console);
  dos::text_background(1);
  dos::text_colour(14);
  line_pool().set_limit(line_pool().in_use());
  LineRecord* slot = nullptr;
  const bool had = new_line_record(slot);
  dos::set_console(&con.console());
  line_pool().set_limit(0);
  EXPECT_FALSE(had);
  ASSERT_EQ(recorder.shown.size(), 1u);
  EXPECT_EQ(recorder.shown[0], " MALO PAMATI! " + repeat(' ', 66));
  EXPECT_EQ(recorder.coloured[0], repeat('c', 14) + repeat('.', 66));  // 14 cells written
  EXPECT_EQ(console.screen().cells[24][0].attr, 0x1e);                 // in the current colours
}

TEST_F(EditorTest, LinesAreCountedAndFoundByNumber) {
  key(27);
  EXPECT_TRUE(edit_contents(numbered(5)));
  EXPECT_EQ(count_lines(), 5);
  EXPECT_EQ(line_at(3)->str(), "3");
  EXPECT_EQ(line_at(6), nullptr);
  EXPECT_EQ(line_number(line_at(4)), 4);
  release_document();
  EXPECT_EQ(state.first_line, nullptr);
  EXPECT_EQ(line_pool().in_use(), 0u);
}

}  // namespace
}  // namespace editor
