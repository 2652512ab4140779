// The look of areahop's list of file areas in the list chooser: the "Choose file area"
// box, black on light grey with a black-on-cyan highlight. The detail line (the
// area's directory) is the caller's to add, from the areas it read.
#pragma once

#include "chooser.h"

namespace areahop {

dos::ChooserStyle area_style();

}  // namespace areahop
