#include "banner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_console.h"
#include "usage_screen.h"

namespace describe {
namespace {

constexpr char kDot = '\xF9';
constexpr char kFlash = '\xB1';

class Banner : public ::testing::Test {
 protected:
  Banner() {
    set_frame_watcher([this](const std::string& f) { frames_.push_back(f); });
  }
  ~Banner() override { set_frame_watcher(nullptr); }

  void play(const std::string& number = kReferenceNumber) {
    play_banner(kBannerTitle, kBannerYear, number);
  }

  // Frames [from, from + count).
  std::vector<std::string> slice(std::size_t from, std::size_t count) const {
    return {frames_.begin() + static_cast<long>(from),
            frames_.begin() + static_cast<long>(from + count)};
  }

  dos::HeadlessConsole console_;
  std::vector<std::string> frames_;
};

const std::string kTitleLine = "Varnik DiZ Maker   * * *   ";  // L = 27
// Frames before the counter: 19 + (19 + 21 + 23) + 1 + 40 + 10 + 20.
constexpr std::size_t kBeforeCounter = 153;

std::string expected_final_row(const std::string& number) {
  std::string row = kTitleLine + "(c) 1997 Lanternfishworks";
  row.resize(79 - number.size(), ' ');
  return row + number + " ";  // column 80 stays blank
}

TEST_F(Banner, FinalRowCursorAndSilence) {
  play();
  EXPECT_EQ(console_.row_text(1), expected_final_row(kReferenceNumber));
  EXPECT_EQ(console_.screen().cursor_row, 2);
  EXPECT_EQ(console_.screen().cursor_column, 1);
  EXPECT_EQ(console_.row_text(2), std::string(80, ' '));
  ASSERT_FALSE(console_.backend().tones.empty());
  EXPECT_EQ(console_.backend().tones.back().hz, 0);
  EXPECT_EQ(console_.backend().current_tone, 0);
}

TEST_F(Banner, PhasesHaveTheirFrameCountsAndPauses) {
  play("00000000");  // eight counting steps, all in the first pass
  ASSERT_EQ(frames_.size(), kBeforeCounter + 8 * 3);

  // Slide in: the last i characters of the title and its three blanks.
  const std::string slide = "Varnik DiZ Maker   ";
  for (std::size_t i = 1; i <= 19; ++i) EXPECT_EQ(frames_[i - 1], slide.substr(19 - i));

  // Sparkles: 19, 21 and 23 frames, the dot running over an otherwise unchanged line.
  std::size_t at = 19;
  for (const std::string& line : {slide, slide + "* ", slide + "* * "}) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      std::string expected = line;
      expected[i] = kDot;
      EXPECT_EQ(frames_[at++], expected);
    }
  }
  EXPECT_EQ(frames_[at++], kTitleLine);

  // Brackets: 38 frames, then the dot and the "c" between them.
  std::string work = kTitleLine;
  work.resize(79, ' ');
  for (std::size_t i = 1; i <= 38; ++i) {
    std::string expected = work;
    expected[i - 1] = '(';
    expected[78 - i - 1] = ')';
    EXPECT_EQ(frames_[at++], expected) << i;
  }
  EXPECT_EQ(frames_[at++].substr(37, 3), std::string("(") + kDot + ")");
  EXPECT_EQ(frames_[at++].substr(27, 13), std::string(10, ' ') + "(c)");
  ASSERT_EQ(at, 123u);

  // First collapse (10 frames): "(c)" closes up one column a frame, the year two.
  for (std::size_t k = 0; k < 10; ++k) {
    const std::string& f = frames_[at + k];
    ASSERT_EQ(f.size(), 79u);
    EXPECT_EQ(f.find("(c)"), 37 - k) << k;
    EXPECT_EQ(f.find("1997"), 70 - 2 * k) << k;
    EXPECT_EQ(f.substr(0, 27), kTitleLine);
  }
  at += 10;
  // Second collapse (20 frames): the year moves one column, the label three.
  for (std::size_t k = 0; k < 20; ++k) {
    const std::string& f = frames_[at + k];
    ASSERT_EQ(f.size(), 79u);
    EXPECT_EQ(f.find("(c)"), 27u);
    EXPECT_EQ(f.find("1997"), 50 - k) << k;
  }
  EXPECT_EQ(frames_[at + 19], expected_final_row("").substr(0, 79));
  at += 20;
  ASSERT_EQ(at, kBeforeCounter);

  // Pauses: 19*50, sparkles 63*10 + 3*50, brackets 38*10 + 100, collapses 30*50,
  // counter 8 steps of 10 + 10 + 30.
  EXPECT_EQ(console_.backend().clock_ms, 950 + 780 + 480 + 1500 + 8 * 50);
}

TEST_F(Banner, DigitsRollUpFromTheRightOneStepAPass) {
  play("09");
  // The 9 takes ten steps, the 0 one: eleven steps of three frames.
  ASSERT_EQ(frames_.size(), kBeforeCounter + 11 * 3);
  std::string shown;  // what each step leaves in columns 78 and 79
  for (std::size_t k = kBeforeCounter; k < frames_.size(); k += 3) {
    const std::string& blank = frames_[k];
    const std::string& flash = frames_[k + 1];
    const std::string& digit = frames_[k + 2];
    const std::size_t col = flash.find(kFlash);
    ASSERT_TRUE(col == 77 || col == 78) << col;
    EXPECT_EQ(blank[col], ' ');
    EXPECT_EQ(digit.substr(0, 77), flash.substr(0, 77));
    shown += digit.substr(77, 2) + "|";
  }
  // Pass 1: the last place first, then the first; then only the 9 keeps counting.
  EXPECT_EQ(shown, " 0|00|01|02|03|04|05|06|07|08|09|");
  EXPECT_EQ(console_.row_text(1).substr(77, 2), "09");
}

TEST_F(Banner, FirstPassOnlyForZerosAndTenPassesForNines) {
  play("99");
  EXPECT_EQ(frames_.size(), kBeforeCounter + 20 * 3);
  EXPECT_EQ(console_.row_text(1), expected_final_row("99"));
}

TEST_F(Banner, TonesOfEveryPhaseInOrder) {
  play("0");  // one counting step
  std::vector<int> expected;
  for (int i = 0; i < 19; ++i) expected.insert(expected.end(), {100, 0});  // slide in
  for (int length : {19, 21, 23}) {                                        // sparkles
    expected.push_back(10000);
    for (int i = 1; i <= length; ++i) expected.push_back(500 * i);
    expected.insert(expected.end(), {5000, 0});
  }
  expected.insert(expected.end(), {50, 1000, 0});  // brackets, then the dot
  expected.insert(expected.end(), {10000, 0});     // both collapses under one tone
  expected.insert(expected.end(), {10000, 0});     // the one counting step
  std::vector<int> hz;
  for (const auto& t : console_.backend().tones) hz.push_back(t.hz);
  EXPECT_EQ(hz, expected);
}

// When each frame is written on the virtual clock, and which tone sounds then: every
// pause stands after the frame it belongs to.
TEST_F(Banner, EachFrameComesAtItsTimeUnderItsTone) {
  std::vector<std::pair<long long, int>> got;
  set_frame_watcher([this, &got](const std::string&) {
    got.emplace_back(console_.backend().clock_ms, console_.backend().current_tone);
  });
  play("0");  // one counting step

  std::vector<std::pair<long long, int>> expected;
  long long t = 0;
  const auto frame = [&](int hz, long long pause) {
    expected.emplace_back(t, hz);
    t += pause;
  };
  for (int i = 0; i < 19; ++i) frame(0, 50);  // slide in: the tone follows the frame
  for (int length : {19, 21, 23}) {           // sparkles
    for (int i = 1; i <= length; ++i) frame(500 * i, 10);
    t += 50;  // the 5000 Hz end of the pass
  }
  frame(0, 0);                                    // the title line
  for (int i = 0; i < 38; ++i) frame(50, 10);     // brackets
  frame(50, 100);                                 // the dot, then 100 ms of 1000 Hz
  frame(0, 0);                                    // the "c"
  for (int i = 0; i < 30; ++i) frame(10000, 50);  // both collapses
  frame(10000, 10);                               // counter: blank,
  frame(10000, 10);                               // flash,
  frame(0, 30);                                   // and the digit in silence
  EXPECT_EQ(got, expected);
  EXPECT_EQ(console_.backend().clock_ms, t);
}

TEST_F(Banner, TonesOfASparklePass) {
  sparkle_pass("abc");
  std::vector<int> hz;
  for (const auto& t : console_.backend().tones) hz.push_back(t.hz);
  EXPECT_EQ(hz, (std::vector<int>{10000, 500, 1000, 1500, 5000, 0}));
  EXPECT_EQ(console_.backend().clock_ms, 3 * 10 + 50);
  EXPECT_EQ(frames_, (std::vector<std::string>{"\xF9"
                                               "bc",
                                               "a\xF9"
                                               "c",
                                               "ab\xF9"}));
}

TEST_F(Banner, LongTitleIsCutSoFramesStayOnTheRow) {
  play_banner(std::string(100, 'T'), "1997", "12345678");
  for (const std::string& f : frames_) EXPECT_LE(f.size(), 79u);
  EXPECT_EQ(console_.screen().cursor_row, 2);
  // The brackets and "(c)" stand over the title's 38th to 40th characters.
  EXPECT_EQ(console_.row_text(1).substr(0, 40), std::string(37, 'T') + "(c)");
  EXPECT_EQ(console_.row_text(1).substr(71, 8), "12345678");
}

}  // namespace
}  // namespace describe
