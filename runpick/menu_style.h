// The look of runpick's menu in the list chooser: the "Program menu" box, white on
// cyan with a white-on-black highlight, and no detail line.
#pragma once

#include "chooser.h"

namespace runpick {

dos::ChooserStyle menu_style();

}  // namespace runpick
