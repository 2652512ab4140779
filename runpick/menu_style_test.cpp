// runpick's menu as the chooser draws it in the menu style.
#include "menu_style.h"

#include <gtest/gtest.h>

#include <string>

#include "headless_console.h"

namespace runpick {
namespace {

std::string item_name(int k) {
  return "Item " + std::to_string(k);
}

TEST(MenuStyle, TheProgramMenuBoxInItsColours) {
  dos::HeadlessConsole hc;
  hc.keys(" ");
  hc.key(27);
  dos::choose_item(menu_style(), 15, item_name);
  EXPECT_EQ(hc.row_text(3).substr(4, 69), "   \xC9" + std::string(22, '\xCD') +
                                              "   Program menu   " + std::string(21, '\xCD') +
                                              "\xBB   ");
  // Colours: frame white on cyan, the highlight white on black, margin black on cyan.
  EXPECT_EQ(hc.attr(5, 2), 0x3F);
  EXPECT_EQ(hc.attr(8, 3), 0x3F);
  EXPECT_EQ(hc.attr(10, 4), 0x0F);
  EXPECT_EQ(hc.attr(69, 4), 0x0F);
  EXPECT_EQ(hc.attr(70, 4), 0x3F);
  EXPECT_EQ(hc.attr(10, 5), 0x3F);
  EXPECT_EQ(hc.attr(5, 20), 0x30);
  EXPECT_EQ(hc.attr(73, 20), 0x30);
  // No detail text: Space shows nothing on row 24.
  EXPECT_EQ(hc.row_text(24), std::string(80, ' '));
  EXPECT_EQ(hc.attr(1, 24), 0x07);
}

}  // namespace
}  // namespace runpick
