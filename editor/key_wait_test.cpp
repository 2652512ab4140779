/*
 * Checks the rescue copy by letting a child process end: EXPECT_EXIT runs its block in one, so the
 * signal kills the child while the parent goes on to compare the files. Inside a block, exit code
 * 1 means that the wait returned, and 2 that the signal was not pending.
 */
#include "key_wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "editor_test_support.h"

namespace editor {
namespace {

using testing::EditorTest;

TEST_F(EditorTest, HangupWritesTheUnsavedDocumentToDotSave) {
  con.keys("x");
  key(13);
  EXPECT_FALSE(edit_contents("abc\r\ndef\r\n"));
  for (int sig : {SIGHUP, SIGTERM}) {
    // A copy left by the SIGHUP round could otherwise satisfy the check in the SIGTERM round.
    std::filesystem::remove("t.txt.save");
    // The signal arrives while a key is carried out; it is acted on before the next
    // wait, and the program ends by that signal.
    EXPECT_EXIT(
        {
          arm_rescue(rescue_path_for("t.txt"));
          std::raise(sig);
          if (pending_end_signal() != sig) std::_Exit(2);
          wait_for_key();
          std::_Exit(1);
        },
        ::testing::KilledBySignal(sig), "");
    EXPECT_EQ(file("t.txt.save"), "x\r\nabc\r\ndef\x1a");
    EXPECT_EQ(file(), "abc\r\ndef\r\n");
  }
}

TEST_F(EditorTest, NoRescueCopyOfASavedDocument) {
  con.keys("x");
  ext(kF2);
  EXPECT_FALSE(edit_contents("abc\r\n"));
  EXPECT_EXIT(
      {
        arm_rescue(rescue_path_for("t.txt"));
        std::raise(SIGTERM);
        wait_for_key();
        std::_Exit(1);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_FALSE(std::filesystem::exists("t.txt.save"));
  EXPECT_EQ(file(), "xabc\x1a");
}

TEST_F(EditorTest, RescueCopyOfALongDocumentIsWhole) {
  std::string contents;
  std::string expected;
  // 5000 lines of 81 bytes come to 405000, more than six times the 65536-byte buffer, so the copy
  // is put together from several writes.
  for (int i = 0; i < 5000; ++i) {
    contents += std::string(79, static_cast<char>('a' + i % 26)) + "\r\n";
  }
  expected = contents.substr(0, contents.size() - 2) + "\x1a";
  EXPECT_FALSE(edit_contents(contents));
  arm_rescue(rescue_path_for("t.txt"));
  EXPECT_TRUE(write_rescue_copy());
  disarm_rescue();
  EXPECT_EQ(file("t.txt.save"), expected);
}

}  // namespace
}  // namespace editor
