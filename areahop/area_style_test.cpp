// areahop's list as the chooser draws it in the area style.
#include "area_style.h"

#include <gtest/gtest.h>

#include <string>

#include "headless_console.h"

namespace areahop {
namespace {

std::string item_name(int k) {
  return "Item " + std::to_string(k);
}

TEST(AreaStyle, OneItemBoxInTheAreaColours) {
  dos::HeadlessConsole hc;
  hc.key(27);
  dos::choose_item(area_style(), 1, item_name);
  EXPECT_EQ(hc.cell(8, 3).ch, 0xC9);
  EXPECT_EQ(hc.cell(8, 4).ch, 0xBA);
  EXPECT_EQ(hc.cell(8, 5).ch, 0xC8);
  EXPECT_EQ(hc.row_text(3).substr(30, 18), " Choose file area ");
  EXPECT_EQ(hc.attr(8, 3), 0x70);
  EXPECT_EQ(hc.attr(10, 4), 0x30);  // highlight black on cyan
  EXPECT_EQ(hc.attr(5, 6), 0x70);   // margin
  EXPECT_EQ(hc.attr(74, 6), 0x00);
  EXPECT_EQ(hc.attr(7, 7), 0x00);
  EXPECT_EQ(hc.attr(7, 8), 0x07);
}

}  // namespace
}  // namespace areahop
