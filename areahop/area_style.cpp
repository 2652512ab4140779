/*
 * Builds the area list's chooser style; each colour pair is foreground, then background.
 */
#include "area_style.h"

namespace areahop {

dos::ChooserStyle area_style() {
  dos::ChooserStyle style;
  style.title = " Choose file area ";
  style.frame = {0, 7};
  style.row = {0, 7};
  style.highlight = {0, 3};
  style.margin = {0, 7};
  return style;
}

}  // namespace areahop
