// The animated title banner of the usage screen: the title slides in, a dot sparkles
// over it, brackets close in to "(c)", the year and the label slide in from the right
// and the number rolls up digit by digit at the right edge, all on the cursor's row,
// with speaker tones and pauses. Ends with a line end.
#pragma once

#include <functional>
#include <string>

namespace describe {

// Longer titles are cut to this many characters, so every frame fits in 79 columns.
constexpr std::size_t kMaxTitle = 67;
// Longer numbers are cut, so the number fits in the banner line.
constexpr std::size_t kMaxNumber = 79;

void play_banner(std::string title, std::string year, std::string number);

// One run of the dot "\xF9" over `line`, rising in pitch.
void sparkle_pass(const std::string& line);

// Every frame (the text before its carriage return) is also handed to the watcher, if
// one is set; tests count and inspect frames with it. nullptr removes it.
void set_frame_watcher(std::function<void(const std::string&)> watcher);

}  // namespace describe
