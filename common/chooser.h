// The framed list chooser: a numbered list of items in a double-framed box with a
// title and a shadow, browsed with cursor, page and letter keys, ended by Enter (an
// item) or Esc (none).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace dos {

struct ChooserColours {
  int text;
  int background;
};

struct ChooserStyle {
  std::string title;  // 18 characters set into the top border
  ChooserColours frame;
  ChooserColours row;
  ChooserColours highlight;
  ChooserColours margin;
  // The detail text of item k, shown on row 24 by Space; empty: Space is ignored.
  std::function<std::string(int)> detail_text;
};

// The chooser's state (one list run).
struct ChooserState {
  int page_rows = 15;     // R
  int top_item = 1;       // T
  int highlight_row = 1;  // H
};

// Returns the chosen item (1..item_count) or nothing after Esc or with no items.
std::optional<int> choose_item(const ChooserStyle& style, int item_count,
                               const std::function<std::string(int)>& item_text);

// The steps, exposed for tests.
void draw_frame(const ChooserStyle& style, const ChooserState& state);
void draw_rows(const ChooserStyle& style, const ChooserState& state, int item_count,
               const std::function<std::string(int)>& item_text);
void step_up(ChooserState& state);
void step_down(ChooserState& state, int item_count);

}  // namespace dos
