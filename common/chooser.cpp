// The framed list chooser.
#include "chooser.h"

#include <algorithm>

#include "console.h"
#include "scan_codes.h"

namespace dos {

namespace {

constexpr int kBoxColumn = 5;  // the box fills columns 5 to 73
constexpr int kBoxWidth = 69;
constexpr int kShadowColumn = 74;  // the shadow's columns 74 and 75
constexpr int kTextColumn = 10;    // list texts fill columns 10 to 69
// Side lines are 3 blanks, a frame character, 61 blanks, a frame character and 3 blanks, which
// makes the 69 of kBoxWidth. The inside thus spans columns 9 to 69, and texts leave its first
// column blank.
constexpr int kTextWidth = 60;
// The frame and its shadow end at row page_rows + 6, so up to 17 list rows leave this row free.
constexpr int kDetailRow = 24;

// Code-page-437 frame characters.
constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD';
constexpr char kVertical = '\xBA';

void colours(const ChooserColours& c) {
  text_colour(c.text);
  text_background(c.background);
}

void write_at(int column, int row, const std::string& text, const ChooserColours& c) {
  goto_xy(column, row);
  colours(c);
  write_text(text);
}

// `text` cut or filled with blanks to `width`.
std::string fitted(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

constexpr ChooserColours kShadow{0, 0};

}  // namespace

// Paints an empty box: list row r lies on screen row r + 3, and the blank insides wipe texts drawn
// earlier, so draw_rows() has to follow.
void draw_frame(const ChooserStyle& style, const ChooserState& state) {
  const int rows = state.page_rows;
  const std::string blanks(kBoxWidth, ' ');
  write_at(kBoxColumn, 2, blanks, style.frame);
  write_at(kBoxColumn, 3,
           "   " + std::string(1, kTopLeft) + std::string(22, kHorizontal) +
               fitted(style.title, 18) + std::string(21, kHorizontal) + kTopRight + "   ",
           style.frame);
  write_at(kShadowColumn, 3, "  ", kShadow);
  const std::string side =
      "   " + std::string(1, kVertical) + std::string(61, ' ') + kVertical + "   ";
  for (int row = 4; row <= rows + 3; ++row) {
    write_at(kBoxColumn, row, side, style.frame);
    write_at(kShadowColumn, row, "  ", kShadow);
  }
  write_at(
      kBoxColumn, rows + 4,
      "   " + std::string(1, kBottomLeft) + std::string(61, kHorizontal) + kBottomRight + "   ",
      style.frame);
  write_at(kShadowColumn, rows + 4, "  ", kShadow);
  write_at(kBoxColumn, rows + 5, blanks, style.margin);
  write_at(kShadowColumn, rows + 5, "  ", kShadow);
  // Two columns to the right of the box, so this strip covers columns 7 to 75 and meets the shadow
  // at the side.
  write_at(kBoxColumn + 2, rows + 6, blanks, kShadow);
  goto_xy(1, 1);
}

// Repaints every list row, which also takes the highlight off the row it has left. A row past the
// last item keeps what the screen showed.
void draw_rows(const ChooserStyle& style, const ChooserState& state, int item_count,
               const std::function<std::string(int)>& item_text) {
  for (int r = 0; r < state.page_rows; ++r) {
    goto_xy(kTextColumn, r + 4);
    colours(r + 1 == state.highlight_row ? style.highlight : style.row);
    const int item = state.top_item + r;
    if (item <= item_count) write_text(fitted(item_text(item), kTextWidth));
  }
  goto_xy(1, 1);
}

// The highlight moves within the page first; the list scrolls only once it is on the top row. At
// item 1 nothing changes.
void step_up(ChooserState& state) {
  if (state.highlight_row > 1)
    --state.highlight_row;
  else if (state.top_item > 1)
    --state.top_item;
}

// With 12 items on 10 rows, top_item 1 and highlight_row 10, the list scrolls to top_item 2 and
// the highlight stays on the bottom row.
void step_down(ChooserState& state, int item_count) {
  if (state.top_item + state.highlight_row > item_count) return;  // at the last item
  if (state.highlight_row < state.page_rows)
    ++state.highlight_row;
  else if (state.top_item + state.page_rows <= item_count)
    ++state.top_item;
}

std::optional<int> choose_item(const ChooserStyle& style, int item_count,
                               const std::function<std::string(int)>& item_text) {
  ChooserState state;
  // A page never has more rows than there are items, which keeps top_item at 1 or above on End. An
  // empty list returns before anything is drawn.
  if (item_count < state.page_rows) state.page_rows = std::max(item_count, 0);
  if (state.page_rows == 0) return std::nullopt;
  draw_frame(style, state);
  for (;;) {
    draw_rows(style, state, item_count, item_text);
    int key = read_key();
    // An extended key arrives as two reads, the prefix and then its scan code; both are consumed
    // here.
    if (key == key::kExtendedPrefix) {
      switch (read_key()) {
        case scan::kUp:
        case scan::kLeft:
          step_up(state);
          break;
        case scan::kDown:
        case scan::kRight:
          step_down(state, item_count);
          break;
        case scan::kPgUp:
          for (int i = 0; i < state.page_rows; ++i) step_up(state);
          break;
        case scan::kPgDn:
          // Single steps stop at the last item by themselves. From item 1 of 25 on 10 rows, nine
          // steps reach the bottom row and the tenth scrolls, giving item 11.
          for (int i = 0; i < state.page_rows; ++i) step_down(state, item_count);
          break;
        case scan::kHome:
          state.top_item = 1;
          state.highlight_row = 1;
          break;
        case scan::kEnd:  // the last item on the bottom row
          // 25 items on 10 rows give top_item 16, showing items 16 to 25.
          state.top_item = item_count + 1 - state.page_rows;
          state.highlight_row = state.page_rows;
          break;
        default:
          break;
      }
      continue;
    }
    switch (key) {
      case 'q':
      case 'Q':
        step_up(state);
        break;
      case 'a':
      case 'A':
        step_down(state, item_count);
        break;
      case key::kEnter:
        // Clears the list texts but leaves the box standing; Esc leaves the screen as it is.
        draw_frame(style, state);
        // Items count from 1: top_item 16 with highlight_row 3 is item 18.
        return state.top_item + state.highlight_row - 1;
      case key::kEsc:
        return std::nullopt;
      case ' ':
        if (style.detail_text) {
          text_colour(15);
          text_background(0);
          goto_xy(1, kDetailRow);
          // Padding to the full screen width erases a longer detail shown before. The text stays
          // when the highlight moves on, until space is pressed again.
          write_text(
              fitted(style.detail_text(state.top_item + state.highlight_row - 1), kScreenColumns));
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace dos
