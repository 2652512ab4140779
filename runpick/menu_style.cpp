/*
 * Builds the chooser's style; each pair is text colour, then background: {15, 3} gives 0x3F.
 */
#include "menu_style.h"

namespace runpick {

dos::ChooserStyle menu_style() {
  dos::ChooserStyle style;
  style.title = "   Program menu   ";
  style.frame = {15, 3};
  style.row = {15, 3};
  style.highlight = {15, 0};
  style.margin = {0, 3};
  return style;
}

}  // namespace runpick
