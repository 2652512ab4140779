/*
 * Draws a framed box with a shadow straight onto the console, and a message on top of it that
 * waits for a key. The colours sit in two variables that box_colours applies again after each
 * stretch of shadow; message_box sets them to 15 on 4, and they stay so for later draw_box calls.
 * What was under the box is not saved, so the box is still on the screen when message_box returns.
 */
#include "message_box.h"

#include <algorithm>
#include <string>

#include "console.h"
#include "scan_codes.h"

namespace editor {

namespace {

int box_foreground = 0;
int box_background = 15;

void box_colours() {
  dos::text_colour(box_foreground);
  dos::text_background(box_background);
}

void shadow_colours() {
  dos::text_colour(0);
  dos::text_background(0);
}

// A run of blanks, never longer than 77 cells.
std::string blanks(int n) {
  return std::string(static_cast<std::size_t>(std::clamp(n, 0, 77)), ' ');
}

std::string repeat(char c, int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), c);
}

}  // namespace

void set_box_colours(int foreground, int background) {
  box_foreground = foreground;
  box_background = background;
}

void draw_box(int x, int y, int w, int h, const std::string& title) {
  const char tl = static_cast<char>(201), hz = static_cast<char>(205), tr = static_cast<char>(187);
  const char vt = static_cast<char>(186), bl = static_cast<char>(200), br = static_cast<char>(188);

  box_colours();
  dos::goto_xy(x, y);
  dos::write_text(blanks(w));

  dos::goto_xy(x, y + 1);
  // Two margins of 3, two corners and w - 8 line cells add up to w, so the cursor then stands
  // where the two shadow cells belong.
  dos::write_text(blanks(3) + tl + repeat(hz, w - 8) + tr + blanks(3));
  shadow_colours();
  dos::write_text(blanks(2));

  box_colours();
  std::string t = w - 12 > 0 ? title.substr(0, static_cast<std::size_t>(w - 12)) : "";
  // Centres the title with its two blanks: w = 35 and "Editor" give (35 - 8) / 2 = 13 columns from
  // x.
  dos::goto_xy(x + (w - (static_cast<int>(t.size()) + 2)) / 2, y + 1);
  dos::write_text(" " + t + " ");

  for (int r = y + 2; r <= y + h - 2; ++r) {
    box_colours();
    dos::goto_xy(x, r);
    dos::write_text(blanks(3) + vt + blanks(w - 8) + vt + blanks(3));
    shadow_colours();
    dos::write_text(blanks(2));
  }

  box_colours();
  dos::goto_xy(x, y + h - 1);
  dos::write_text(blanks(3) + bl + repeat(hz, w - 8) + br + blanks(3));
  shadow_colours();
  dos::write_text(blanks(2));

  box_colours();
  dos::goto_xy(x, y + h);
  dos::write_text(blanks(w));
  shadow_colours();
  dos::write_text(blanks(2));

  dos::goto_xy(x + 2, y + h + 1);
  dos::write_text(blanks(w));

  box_colours();
  dos::goto_xy(1, 1);
}

void message_box(std::string title, std::string line1, std::string line2, std::string button) {
  set_box_colours(15, 4);
  if (title.empty()) title = "Warning";
  if (button.empty()) button = "OK";
  // 68 characters make w = 78, which with the two shadow columns fills the 80-column row.
  line1 = line1.substr(0, 68);
  line2 = line2.substr(0, 68);
  const int len1 = static_cast<int>(line1.size());
  const int len2 = static_cast<int>(line2.size());
  const int m = len1 > len2 ? len1 : len2;
  if (len1 < len2) {
    line1.insert(0, static_cast<std::size_t>((len2 - len1) / 2), ' ');
  } else if (len2 < len1) {
    line2.insert(0, static_cast<std::size_t>((len1 - len2) / 2), ' ');
  }
  const int w = m + 10;
  const int x = (80 - w) / 2;
  draw_box(x, 6, w, 6, title);
  dos::goto_xy(x + 5, 8);
  dos::write_text(line1);
  dos::goto_xy(x + 5, 9);
  dos::write_text(line2);
  const int button_len = static_cast<int>(button.size());
  // With m = 25 and "Exit" the offset is (25 + 6 - 4) / 2 = 13, which centres the eight cells of
  // "[ Exit ]" in the 35-cell box.
  const int bx = m > button_len ? x + (m + 6 - button_len) / 2 : x;
  dos::goto_xy(bx, 10);
  dos::text_background(15);
  dos::text_colour(0);
  dos::write_text("[ " + button + " ]");
  dos::goto_xy(1, 1);
  // An extended key arrives as two codes; the second is read here so that the next read does not
  // take it for a key of its own.
  if (dos::read_key() == dos::key::kExtendedPrefix) dos::read_key();
}

}  // namespace editor
