/*
 * Runs the list chooser against a headless console and checks what it returns and what it leaves
 * on the screen. Each test but the last queues its keys before calling choose_item, which then
 * runs to its end on those keys alone; the screen cells, attributes and leftover keys are examined
 * afterwards. The chooser's internal state is not visible from outside, so view_of works it back
 * from the highlighted row. The last test drives step_up and step_down directly on a ChooserState,
 * with no console.
 */
#include "chooser.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console.h"
#include "headless_console.h"

namespace dos {
namespace {

// Console::read_key hands such a key over in two reads, 0 and then the scan code, so Up arrives as
// 0 and 72 and not as the letter 'H'.
constexpr int ext(int scan) {
  return kExtendedKey + scan;
}
constexpr int kUp = ext(72), kDown = ext(80), kLeft = ext(75), kRight = ext(77), kPgUp = ext(73),
              kPgDn = ext(81), kHome = ext(71), kEnd = ext(79), kF1 = ext(59);

// view_of relies on this form: the number starts at index 5, right after "Item ".
std::string item_name(int k) {
  return "Item " + std::to_string(k);
}

// The style of these tests: white on cyan, the highlight white on black, the margin
// black on cyan, no detail text. The programs' own styles are tested beside them.
ChooserStyle box_style() {
  ChooserStyle style;
  style.title = "   Choose  one    ";
  style.frame = {15, 3};
  style.row = {15, 3};
  style.highlight = {15, 0};
  style.margin = {0, 3};
  return style;
}

// What the box shows after the chooser has ended by Esc.
struct View {
  int top_item;
  int highlight_row;
};

// Recovers T and H from the screen. List row r lies on screen row r + 3 and its text starts at
// column 10, which is index 9 in row_text. With "Item 40" highlighted on row 15, the top item is
// 40 - 15 + 1 = 26. A result of {0, 0} means that no row carries the highlight.
View view_of(const HeadlessConsole& hc, const ChooserStyle& style, int rows) {
  const std::uint8_t highlight = (style.highlight.background << 4) | style.highlight.text;
  for (int r = 1; r <= rows; ++r) {
    if (hc.attr(10, r + 3) != highlight) continue;
    std::string text = hc.row_text(r + 3).substr(9, 60);
    int item = std::stoi(text.substr(5));
    return {item - r + 1, r};
  }
  return {0, 0};
}

TEST(Chooser, KeysTable) {
  struct Case {
    const char* name;
    int items;
    std::vector<int> keys;  // ended by Esc unless the case ends by Enter itself
    View view;
    std::optional<int> chosen;  // for cases ending with Enter
  };
  // For the cases that need T=10 H=5: 14 Downs bring the highlight to row 15, 9 more scroll the
  // top item to 10, and 10 Ups then move only the highlight, to row 5.
  std::vector<int> down14(14, kDown), down9(9, kDown), up10(10, kUp);
  auto cat = [](std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // A page key is expected to move by 15 items, scrolling no more than needed: PgDn from item 1
  // lands on item 16, shown as T=2 H=15. A second one reaches item 31 at T=17, and PgUp back to
  // item 16 gives T=16 H=1.
  const Case cases[] = {
      {"1 item: every move stays",
       1,
       {kUp, kDown, kPgUp, kPgDn, kHome, kEnd, 'q', 'a'},
       {1, 1},
       {}},
      {"14 items: End", 14, {kEnd}, {1, 14}, {}},
      {"15 items: End never scrolls", 15, {kEnd, kDown, 'a'}, {1, 15}, {}},
      {"40: PgDn", 40, {kPgDn}, {2, 15}, {}},
      {"40: End", 40, {kEnd}, {26, 15}, {}},
      {"40: Down at item 40", 40, {kEnd, kDown, kRight, 'a', 'A'}, {26, 15}, {}},
      {"40: Home", 40, {kEnd, kUp, kHome}, {1, 1}, {}},
      {"40: PgUp from T=10 H=5", 40, cat({down14, down9, up10, {kPgUp}}), {1, 1}, {}},
      {"40: the state before that PgUp", 40, cat({down14, down9, up10}), {10, 5}, {}},
      {"40: PgDn twice then PgUp", 40, {kPgDn, kPgDn, kPgUp}, {16, 1}, {}},
      {"q at item 1", 40, {'q', 'Q', kLeft}, {1, 1}, {}},
      {"a and q step", 40, {'a', 'A', kRight, 'q'}, {1, 3}, {}},
      {"scrolling by one at the bottom", 40, cat({down14, {kDown, kDown}}), {3, 15}, {}},
      {"other keys ignored", 40, {'x', 'b', kF1, ext(83), 9, 0x82}, {1, 1}, {}},
      {"Enter picks", 40, {kEnd, kUp, 13}, {26, 14}, 39},
      {"Enter at once", 3, {13}, {1, 1}, 1},
  };
  for (const Case& c : cases) {
    HeadlessConsole hc;
    for (int k : c.keys) hc.key(k);
    // Esc is queued only where the case doesn't end by Enter, since a key left unread would fail
    // the empty-queue check below.
    if (!c.chosen) hc.key(27);
    ChooserStyle style = box_style();
    auto result = choose_item(style, c.items, item_name);
    EXPECT_EQ(result, c.chosen) << c.name;
    EXPECT_TRUE(hc.backend().keys.empty()) << c.name;
    // After Enter the frame is drawn again without items, so there is no highlight to read; the
    // view given for those cases explains the chosen item, as in 26 + 14 - 1 = 39.
    if (!c.chosen) {
      View v = view_of(hc, style, std::min(c.items, 15));
      EXPECT_EQ(v.top_item, c.view.top_item) << c.name;
      EXPECT_EQ(v.highlight_row, c.view.highlight_row) << c.name;
    }
    EXPECT_EQ(hc.screen().cursor_row, 1) << c.name;
    EXPECT_EQ(hc.screen().cursor_column, 1) << c.name;
  }
}

TEST(Chooser, NoItemsDrawsNothingAndReadsNoKey) {
  HeadlessConsole hc;
  hc.key(13);
  // A copy, so that the cells can be compared after the call.
  ScreenState before = hc.screen();
  EXPECT_EQ(choose_item(box_style(), 0, item_name), std::nullopt);
  EXPECT_EQ(std::memcmp(&before.cells, &hc.screen().cells, sizeof before.cells), 0);
  EXPECT_EQ(hc.backend().keys.size(), 1u);
}

// Builds columns 5 to 73 of one box line: 3 margin cells, a border, 61 inner cells, a border and 3
// margin cells, 69 in all. A `middle` that is given must be 61 characters long itself.
std::string box_row(char left, char fill, char right, const std::string& middle = "") {
  std::string inner = middle.empty() ? std::string(61, fill) : middle;
  return "   " + std::string(1, left) + inner + right + "   ";
}

TEST(Chooser, FrameShadowAndColours) {
  HeadlessConsole hc;
  hc.key(27);
  choose_item(box_style(), 15, item_name);
  // 22 + 18 + 21 = 61, so the title sits half a cell right of centre.
  const std::string title =
      std::string(22, '\xCD') + "   Choose  one    " + std::string(21, '\xCD');
  EXPECT_EQ(hc.row_text(2).substr(4, 69), std::string(69, ' '));
  EXPECT_EQ(hc.row_text(3).substr(4, 69), box_row('\xC9', '\xCD', '\xBB', title));
  EXPECT_EQ(hc.row_text(19).substr(4, 69), box_row('\xC8', '\xCD', '\xBC'));
  EXPECT_EQ(hc.row_text(5).substr(4, 69), "   \xBA Item 2" + std::string(54, ' ') + "\xBA   ");
  // Colours: frame white on cyan, the highlight white on black, margin black on cyan.
  EXPECT_EQ(hc.attr(5, 2), 0x3F);
  EXPECT_EQ(hc.attr(8, 3), 0x3F);
  // The highlight covers the 60 text columns, 10 to 69, and stops short of the border at column
  // 70.
  EXPECT_EQ(hc.attr(10, 4), 0x0F);
  EXPECT_EQ(hc.attr(69, 4), 0x0F);
  EXPECT_EQ(hc.attr(70, 4), 0x3F);
  EXPECT_EQ(hc.attr(10, 5), 0x3F);
  EXPECT_EQ(hc.attr(5, 20), 0x30);
  EXPECT_EQ(hc.attr(73, 20), 0x30);
  // The shadow: columns 74-75 of rows 3-20, columns 7-75 of row 21; none on row 2.
  for (int r = 3; r <= 20; ++r) {
    EXPECT_EQ(hc.attr(74, r), 0x00) << r;
    EXPECT_EQ(hc.attr(75, r), 0x00) << r;
    EXPECT_EQ(hc.attr(76, r), 0x07) << r;
  }
  EXPECT_EQ(hc.attr(74, 2), 0x07);
  EXPECT_EQ(hc.attr(6, 21), 0x07);
  EXPECT_EQ(hc.attr(7, 21), 0x00);
  EXPECT_EQ(hc.attr(75, 21), 0x00);
  EXPECT_EQ(hc.attr(76, 21), 0x07);
  EXPECT_EQ(hc.attr(4, 10), 0x07);
  EXPECT_EQ(hc.attr(1, 22), 0x07);
}

// The box shrinks with the list: with one item the bottom border is on row 5, the margin on row 6
// and the shadow on row 7, against rows 19, 20 and 21 for 15 items.
TEST(Chooser, OneItemBox) {
  HeadlessConsole hc;
  hc.key(27);
  choose_item(box_style(), 1, item_name);
  EXPECT_EQ(hc.cell(8, 3).ch, 0xC9);
  EXPECT_EQ(hc.cell(8, 4).ch, 0xBA);
  EXPECT_EQ(hc.cell(8, 5).ch, 0xC8);
  EXPECT_EQ(hc.attr(10, 4), 0x0F);  // the one row, highlighted
  EXPECT_EQ(hc.attr(5, 6), 0x30);   // margin
  EXPECT_EQ(hc.attr(74, 6), 0x00);
  EXPECT_EQ(hc.attr(7, 7), 0x00);
  EXPECT_EQ(hc.attr(7, 8), 0x07);
}

TEST(Chooser, TextsAreCutOrFilledTo60) {
  HeadlessConsole hc;
  hc.key(27);
  // 62 characters: the 60th, 'X', must still show at column 69, while 'Y' must not overwrite the
  // border at column 70.
  const std::string long_text = std::string(59, 'L') + "XYZ";
  choose_item(box_style(), 2, [&](int k) { return k == 1 ? long_text : std::string("short"); });
  EXPECT_EQ(hc.row_text(4).substr(9, 61), std::string(59, 'L') + "X\xBA");
  EXPECT_EQ(hc.row_text(5).substr(9, 61), "short" + std::string(55, ' ') + "\xBA");
  for (int c = 10; c <= 69; ++c) EXPECT_EQ(hc.attr(c, 4), 0x0F) << c;
}

TEST(Chooser, EnterRedrawsTheEmptyFrame) {
  HeadlessConsole hc;
  hc.keys("a\r");
  EXPECT_EQ(choose_item(box_style(), 3, item_name), 2);
  for (int r = 4; r <= 6; ++r) {
    EXPECT_EQ(hc.row_text(r).substr(8, 61), std::string(61, ' ')) << r;
    EXPECT_EQ(hc.attr(10, r), 0x3F) << r;  // no highlight left
  }
}

TEST(Chooser, SpaceShowsTheDetailLineOnlyWithADetailText) {
  {
    HeadlessConsole hc;
    hc.keys(" ");
    hc.key(27);
    choose_item(box_style(), 3, item_name);
    EXPECT_EQ(hc.row_text(24), std::string(80, ' '));
    EXPECT_EQ(hc.attr(1, 24), 0x07);
  }
  HeadlessConsole hc;
  ChooserStyle style = box_style();
  // Item 2 has a text shorter than the row, to be filled with blanks; the others have 90
  // characters, to be cut.
  style.detail_text = [](int k) { return k == 2 ? "C:\\FILES\\TWO" : std::string(90, 'D'); };
  hc.keys("a ");
  hc.key(27);
  choose_item(style, 3, item_name);
  EXPECT_EQ(hc.row_text(24), "C:\\FILES\\TWO" + std::string(68, ' '));
  EXPECT_EQ(hc.attr(1, 24), 0x0F);
  EXPECT_EQ(hc.attr(80, 24), 0x0F);
  EXPECT_EQ(hc.row_text(25), std::string(80, ' '));  // no wrap onto row 25 text
  // Two steps down reach item 3 and its 90 characters. This console takes the output although `hc`
  // still exists.
  HeadlessConsole again;
  again.keys("aa ");
  again.key(27);
  choose_item(style, 3, item_name);
  EXPECT_EQ(again.row_text(24), std::string(80, 'D'));  // cut to 80
}

TEST(Chooser, StepsKeepTheStateInRange) {
  ChooserState s;
  s.page_rows = 3;
  step_up(s);
  EXPECT_EQ(s.top_item, 1);
  EXPECT_EQ(s.highlight_row, 1);
  // With 3 rows and 5 items the state must stop at T=3 H=3, where the last row shows item 3 + 3 -
  // 1 = 5; the remaining steps change nothing.
  for (int i = 0; i < 10; ++i) step_down(s, 5);
  EXPECT_EQ(s.top_item, 3);
  EXPECT_EQ(s.highlight_row, 3);
  // Two steps take the highlight to row 1; only the third scrolls, from T=3 to T=2.
  step_up(s);
  step_up(s);
  step_up(s);
  EXPECT_EQ(s.top_item, 2);
  EXPECT_EQ(s.highlight_row, 1);
}

}  // namespace
}  // namespace dos
