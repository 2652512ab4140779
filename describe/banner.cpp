#include "banner.h"

#include <algorithm>

#include "console.h"

namespace describe {
namespace {

constexpr char kDot = '\xF9';    // code-page-437 bullet
constexpr char kFlash = '\xB1';  // code-page-437 medium shade
constexpr std::size_t kLineWidth = 79;
constexpr const char* kLabel = " Lanternfishworks";

std::function<void(const std::string&)>& frame_watcher() {
  static std::function<void(const std::string&)> watcher;
  return watcher;
}

// A frame is written from the row's first column and ended with CR, so the next one
// overwrites it.
void write_frame(const std::string& frame) {
  if (frame_watcher()) frame_watcher()(frame);
  dos::write_text(frame + "\r");
}

void shorten(std::string& gap, std::size_t by) {
  gap.resize(gap.size() > by ? gap.size() - by : 0);
}

}  // namespace

void set_frame_watcher(std::function<void(const std::string&)> watcher) {
  frame_watcher() = std::move(watcher);
}

void sparkle_pass(const std::string& line) {
  dos::sound(10000);
  for (std::size_t i = 1; i <= line.size(); ++i) {
    dos::sound(static_cast<int>(500 * i));
    std::string frame = line;
    frame[i - 1] = kDot;
    write_frame(frame);
    dos::delay(10);
  }
  dos::sound(5000);
  dos::delay(50);
  dos::no_sound();
}

void play_banner(std::string title, std::string year, std::string number) {
  if (title.size() > kMaxTitle) title.resize(kMaxTitle);
  if (number.size() > kMaxNumber) number.resize(kMaxNumber);

  // Slide in: the text grows from column 1, one more character from its end each frame.
  std::string line = title + "   ";
  for (std::size_t i = 1; i <= line.size(); ++i) {
    write_frame(line.substr(line.size() - i));
    dos::sound(100);
    dos::delay(50);
    dos::no_sound();
  }

  // Sparkles over the title, with no, one and two "* " groups behind it.
  for (int pass = 0; pass < 3; ++pass) {
    sparkle_pass(line);
    line += "* ";
  }

  line += "  ";
  const std::size_t title_length = line.size();  // L
  write_frame(line);
  std::string work = line;
  work.resize(kLineWidth, ' ');

  // Brackets: "(" from column 1 to 38, ")" from 77 to 40, then the dot and "c" at 39.
  dos::sound(50);
  std::string frame;
  for (std::size_t i = 1; i <= 38; ++i) {
    frame = work;
    frame[i - 1] = '(';
    frame[78 - i - 1] = ')';
    write_frame(frame);
    dos::delay(10);
  }
  frame[38] = kDot;
  write_frame(frame);
  dos::sound(1000);
  dos::delay(100);
  dos::no_sound();
  frame[38] = 'c';
  write_frame(frame);

  // First collapse: "(c)" closes up to the title while the year and the label slide in.
  work = frame.substr(0, 40);
  std::string year_gap(30, ' ');
  std::string label_gap(55, ' ');
  const auto joined = [&] {
    std::string s = work + year_gap + year + label_gap + kLabel;
    s.resize(kLineWidth, ' ');
    return s;
  };
  dos::sound(10000);
  for (std::size_t i = 37; i >= title_length + 1 && i >= 1; --i) {
    write_frame(joined());
    work.erase(title_length, 1);
    shorten(year_gap, 1);
    shorten(label_gap, 2);
    dos::delay(50);
  }

  // Second collapse: the gaps close until the year stands one blank behind "(c)".
  std::string banner;
  for (std::size_t i = title_length; i >= 1; --i) {
    if (year_gap.empty() && label_gap.empty()) continue;
    banner = joined();
    write_frame(banner);
    shorten(year_gap, 1);
    shorten(label_gap, 2);
    dos::delay(50);
  }
  dos::no_sound();
  if (banner.empty()) banner = joined();

  // Counter: each place rolls up from "/" to the number's character, the last place
  // first, one step per place and pass.
  std::string counter(number.size(), '/');
  for (int pass = 0; pass < 10; ++pass) {
    for (std::size_t j = number.size(); j >= 1; --j) {
      if (counter[j - 1] == number[j - 1]) continue;
      counter[j - 1] = static_cast<char>(counter[j - 1] + 1);
      dos::sound(10000);
      char& cell = banner[kLineWidth - number.size() + j - 1];
      cell = ' ';
      write_frame(banner);
      dos::delay(10);
      cell = kFlash;
      write_frame(banner);
      dos::delay(10);
      dos::no_sound();
      cell = counter[j - 1];
      write_frame(banner);
      dos::delay(30);
    }
  }
  dos::write_text("\r\n");
}

}  // namespace describe
