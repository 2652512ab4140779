#include "batch_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "headless_console.h"

namespace runpick {
namespace {

// Keeps the order of what the console's back end is asked to do around a child.
struct CallLog : dos::HeadlessBackend {
  std::vector<std::string> calls;
  void suspend() override {
    HeadlessBackend::suspend();
    calls.push_back("suspend");
  }
  void resume() override { calls.push_back("resume"); }
  void clear_normal_screen(std::uint8_t attr) override {
    HeadlessBackend::clear_normal_screen(attr);
    calls.push_back("clear normal screen " + std::to_string(attr));
  }
  void plain_normal_screen() override {
    HeadlessBackend::plain_normal_screen();
    calls.push_back("plain normal screen");
  }
};

class BatchScreenTest : public ::testing::Test {
 protected:
  BatchScreenTest() {
    auto owned = std::make_unique<CallLog>();
    log_ = owned.get();
    console_ = std::make_unique<dos::Console>(std::move(owned));
    dos::set_console(console_.get());
  }
  ~BatchScreenTest() override {
    dos::set_child_hooks(nullptr, nullptr);
    dos::set_console(nullptr);
  }

  CallLog* log_;
  std::unique_ptr<dos::Console> console_;
};

TEST_F(BatchScreenTest, ClearsWhiteOnBlackAndTheNormalScreenJustBeforeTheChild) {
  dos::text_colour(14);
  dos::text_background(1);
  dos::goto_xy(30, 12);
  dos::write_text("old text");
  clear_for_batch();
  for (int row = 1; row <= dos::kScreenRows; ++row) {
    for (int column = 1; column <= dos::kScreenColumns; ++column) {
      const dos::Cell cell = console_->screen().cells[row - 1][column - 1];
      ASSERT_EQ(cell.ch, ' ') << column << "," << row;
      ASSERT_EQ(cell.attr, 0x0F) << column << "," << row;
    }
  }
  // Nothing has been done to the terminal's normal screen while no child runs.
  EXPECT_EQ(log_->calls, std::vector<std::string>{});
  dos::run_command("", "/C true");
  EXPECT_EQ(dos::last_command_exit(), 0);
  // The console leaves first, so that the clear meets the normal screen; it is not
  // taken back after the child, whose output stays on the screen.
  EXPECT_EQ(log_->calls,
            (std::vector<std::string>{"suspend", "clear normal screen 15", "plain normal screen"}));
}

TEST_F(BatchScreenTest, WithoutAConsoleTheChildRunsAlone) {
  clear_for_batch();
  dos::set_console(nullptr);
  dos::run_command("", "/C true");
  EXPECT_EQ(dos::last_command_exit(), 0);
  EXPECT_EQ(log_->calls, std::vector<std::string>{});
}

}  // namespace
}  // namespace runpick
