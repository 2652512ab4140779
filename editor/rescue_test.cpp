#include "rescue.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "dos_error.h"
#include "editor_test_support.h"
#include "signals.h"

namespace editor {
namespace {

using namespace dos::scan;  // the extended keys by name

using testing::EditorTest;

TEST_F(EditorTest, HangupOrTermWritesTheUnsavedDocumentToDotSave) {
  for (int sig : {SIGHUP, SIGTERM}) {
    std::filesystem::remove("t.txt.save");
    release_document();
    con.keys("x");
    key(13);
    key(dos::kSignalKey + sig);
    try {
      edit_contents("abc\r\ndef\r\n");
      ADD_FAILURE() << "the signal did not end the editing";
    } catch (const dos::ProgramExit& e) {
      EXPECT_EQ(e.code, 128 + sig);
    }
    EXPECT_EQ(file("t.txt.save"), "x\r\nabc\r\ndef\x1a");
    EXPECT_EQ(file(), "abc\r\ndef\r\n");
  }
}

TEST(Rescue, EachEndSignalWaitsWhileTheOtherWritesTheCopy) {
  dos::signals::watch_ends();  // as the terminal console does when it starts
  arm_rescue("unused.save");
  for (int sig : {SIGHUP, SIGTERM}) {
    const sigset_t blocked = dos::signals::blocked_while_handling(sig);
    EXPECT_EQ(sigismember(&blocked, SIGHUP), 1) << sig;
    EXPECT_EQ(sigismember(&blocked, SIGTERM), 1) << sig;
  }
  disarm_rescue();
  dos::signals::stop_watching();
}

// A key wait that a hangup interrupts, as a closing terminal's does. Right after the
// signal's handler the process ends: 0 when the copy is on the disk by then, 1 when not.
class HangupAtKeyWait : public dos::ConsoleBackend {
 public:
  void present(const dos::ScreenState&) override {}
  int wait_key() override {
    ::raise(SIGHUP);
    ::_exit(std::filesystem::exists("t.txt.save") ? 0 : 1);
  }
  bool break_pending() override { return false; }
  void beep() override {}
  void sound(int) override {}
  void no_sound() override {}
  void delay(int) override {}
  void suspend() override {}
  void resume() override {}
  void clear_normal_screen(std::uint8_t) override {}
  void plain_normal_screen() override {}
};

// While the editor waits for a key the document is consistent, and the copy is written
// in the handler itself, before the terminal is given back; in the middle of other work
// it waits for the key wait.
TEST_F(EditorTest, AHangupDuringAKeyWaitWritesTheCopyInTheHandler) {
  for (bool waiting : {true, false}) {
    std::filesystem::remove("t.txt.save");
    release_document();
    con.keys("x");
    EXPECT_FALSE(edit_contents("abc\r\n"));  // the script ends with the typing unsaved
    EXPECT_EXIT(
        {
          dos::signals::watch_ends();  // as the terminal console does when it starts
          arm_rescue(rescue_path_for("t.txt"));
          dos::Console hung_up(std::make_unique<HangupAtKeyWait>());
          dos::set_console(&hung_up);
          if (waiting) {
            read_key_waiting();
          } else {
            dos::read_key();
          }
        },
        ::testing::ExitedWithCode(waiting ? 0 : 1), "")
        << waiting;
    if (waiting) {
      EXPECT_EQ(file("t.txt.save"), "xabc\x1a");
    } else {
      EXPECT_FALSE(std::filesystem::exists("t.txt.save"));
    }
  }
}

TEST(Rescue, TheCopysNameFitsBesideALongName) {
  EXPECT_EQ(rescue_path_for("dir/notes.txt"), "dir/notes.txt.save");
  const std::string long_name(252, 'n');
  EXPECT_EQ(rescue_path_for("dir/" + long_name), "dir/" + std::string(250, 'n') + ".save");
  EXPECT_EQ(rescue_path_for(std::string(250, 'n')), std::string(250, 'n') + ".save");
}

TEST_F(EditorTest, NoRescueCopyOfASavedDocument) {
  con.keys("x");
  ext(kF2);
  key(dos::kSignalKey + SIGHUP);
  EXPECT_THROW(edit_contents("abc\r\n"), dos::ProgramExit);
  EXPECT_FALSE(std::filesystem::exists("t.txt.save"));
  EXPECT_EQ(file(), "xabc\x1a");
}

TEST_F(EditorTest, RescueCopyOfALongDocumentIsWhole) {
  std::string contents;
  for (int i = 0; i < 5000; ++i) {
    contents += std::string(79, static_cast<char>('a' + i % 26)) + "\r\n";
  }
  const std::string expected = contents.substr(0, contents.size() - 2) + "\x1a";
  EXPECT_FALSE(edit_contents(contents));
  arm_rescue(rescue_path_for("t.txt"));
  EXPECT_TRUE(write_rescue_copy());
  disarm_rescue();
  EXPECT_EQ(file("t.txt.save"), expected);
}

}  // namespace
}  // namespace editor
