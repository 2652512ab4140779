// A framed box with a title in its top frame line and a drop shadow, and the message
// box on top of it: two centred lines, a button label, one key to close.
#pragma once

#include <string>

namespace editor {

void set_box_colours(int foreground, int background);
// The box with its top left corner at column x, row y; w >= 8, h >= 4, and the box
// with its shadow on the screen. Leaves the box colours in force and the cursor at 1,1.
void draw_box(int x, int y, int w, int h, const std::string& title);
// Shows the message and returns after one key (an extended key is read whole). An
// empty title shows as "Warning", an empty button as "OK".
void message_box(std::string title, std::string line1, std::string line2, std::string button);

}  // namespace editor
