#include "command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos_path.h"
#include "test_support.h"

namespace dos {
namespace {

std::vector<std::string> g_calls;
void before_child() {
  g_calls.push_back("before");
}
void after_child() {
  g_calls.push_back("after");
}

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_drive_state();
    // A command interpreter that writes its arguments, one a line, and its directory.
    testing::write_file("record.sh",
                        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                            dir_.path() + "/args.txt\"\npwd > \"" + dir_.path() +
                            "/cwd.txt\"\nexit 3\n");
    ::chmod("record.sh", 0755);
  }
  void TearDown() override {
    set_child_hooks(nullptr, nullptr);
    reset_drive_state();
  }
  std::string in(const std::string& name) const { return dir_.path() + "/" + name; }
  testing::ScopedTempDir dir_;
};

TEST_F(CommandTest, ComspecGetsTheTailSplitAtBlanks) {
  struct Case {
    std::string tail, args;
  } cases[] = {
      {"/C CD\\", "/C\nCD\\\n"},
      {"/C  E:  \tCD \\FILES\\UTIL", "/C\nE:\nCD\n\\FILES\\UTIL\n"},
      {"/C RUNPICK.BAT", "/C\nRUNPICK.BAT\n"},
  };
  for (const Case& c : cases) {
    ::unlink("args.txt");
    run_command(in("record.sh"), c.tail);
    EXPECT_EQ(testing::read_file("args.txt"), c.args) << c.tail;
    EXPECT_EQ(last_command_exit(), 3);
  }
}

TEST_F(CommandTest, ChildGetsTheDirectoryChangeDirLeftAndTheHooksRunAround) {
  ::mkdir("Area", 0777);
  ASSERT_EQ(change_dir("AREA"), 0);
  g_calls.clear();
  set_child_hooks(before_child, after_child);
  run_command(in("RECORD.SH"), "/C X");  // the program is found ignoring case too
  EXPECT_EQ(testing::read_file(in("cwd.txt")), in("Area") + "\n");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"before", "after"}));
  // A program named without a directory is the file in the current directory.
  ASSERT_EQ(::symlink(in("record.sh").c_str(), "COMMAND.SH"), 0);
  ::unlink(in("cwd.txt").c_str());
  run_command("command.sh", "/C X");
  EXPECT_EQ(last_command_exit(), 3);
  EXPECT_EQ(testing::read_file(in("cwd.txt")), in("Area") + "\n");
}

TEST_F(CommandTest, WithoutComspecTheCommandGoesToSh) {
  run_command("", "/C echo one  two > out.txt; exit 4");
  EXPECT_EQ(testing::read_file("out.txt"), "one two\n");
  EXPECT_EQ(last_command_exit(), 4);

  // Blanks name no program either, and "/c" counts as "/C".
  run_command(" ", "/c echo three > out.txt");
  EXPECT_EQ(testing::read_file("out.txt"), "three\n");
}

// The batch file made and held open by the caller, as runpick makes it.
int made_batch(const std::string& text) {
  const int fd = ::open("RUNPICK.BAT", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  return fd;
}

// Another file put at the name after the batch was written.
void swap_batch() {
  testing::write_file("other.bat", "echo theirs >> ran.txt\r\n");
  ASSERT_EQ(::rename("other.bat", "RUNPICK.BAT"), 0);
}

TEST_F(CommandTest, TheShellRunsTheBatchAsWrittenWhateverTheNameHoldsLater) {
  struct Case {
    std::string batch;  // what was written
    std::string ran;    // what ran.txt holds after the run
  } cases[] = {
      {"ls /proc/self/fd > fds.txt\r\necho ours \"$0\" >> ran.txt\r\n\x1a echo not\r\n",
       "ours RUNPICK.BAT\n"},
      // Too long for one argument: read from a file in memory, which the commands do
      // not get as a handle.
      {std::string(200 * 1024, '#') + "\r\nls /proc/self/fd > fds.txt\r\necho ours >> ran.txt\r\n",
       "ours\n"},
  };
  std::vector<std::string> handles;
  for (const Case& c : cases) {
    ::unlink("ran.txt");
    const int fd = made_batch(c.batch);
    swap_batch();
    EXPECT_EQ(run_batch("", "RUNPICK.BAT", fd), BatchRun::kRan);
    ::close(fd);
    EXPECT_EQ(testing::read_file("ran.txt"), c.ran);
    handles.push_back(testing::read_file("fds.txt"));
    ::unlink("RUNPICK.BAT");
  }
  // The commands get the same handles either way.
  EXPECT_EQ(handles[1], handles[0]);
}

TEST_F(CommandTest, AProgramIsStartedOnlyWhileTheNameHoldsTheBatchWritten) {
  int fd = made_batch("echo ours\r\n");
  EXPECT_EQ(run_batch(in("record.sh"), "RUNPICK.BAT", fd), BatchRun::kRan);
  EXPECT_EQ(testing::read_file("args.txt"), "/C\nRUNPICK.BAT\n");
  ::unlink("args.txt");
  swap_batch();
  EXPECT_EQ(run_batch(in("record.sh"), "RUNPICK.BAT", fd), BatchRun::kChanged);
  EXPECT_NE(::access("args.txt", F_OK), 0) << "the program ran";
  ::close(fd);
  // A symbolic link to the file written is no longer the name holding it.
  ::unlink("RUNPICK.BAT");
  fd = made_batch("echo ours\r\n");
  ASSERT_EQ(::rename("RUNPICK.BAT", "real.bat"), 0);
  ASSERT_EQ(::symlink("real.bat", "RUNPICK.BAT"), 0);
  EXPECT_EQ(run_batch(in("record.sh"), "RUNPICK.BAT", fd), BatchRun::kChanged);
  EXPECT_NE(::access("args.txt", F_OK), 0) << "the program ran";
  ::close(fd);
}

// A program at a deep path is run as named: COMSPEC is never cut to 255 characters.
TEST_F(CommandTest, AComspecOfAnyLengthRuns) {
  std::string deep = dir_.path();
  while (deep.size() < 400) {
    deep += "/a-directory-name-of-some-length";
    ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  }
  const std::string program = deep + "/record.sh";
  ASSERT_EQ(::rename(in("record.sh").c_str(), program.c_str()), 0);
  ::setenv("COMSPEC", program.c_str(), 1);
  EXPECT_EQ(comspec(), program);
  run_command(comspec(), "/C X");
  ::unsetenv("COMSPEC");
  EXPECT_EQ(last_command_exit(), 3);
  EXPECT_EQ(testing::read_file("args.txt"), "/C\nX\n");
  EXPECT_EQ(comspec(), "");
}

TEST_F(CommandTest, AProgramThatCannotStartRunsNothing) {
  ::testing::internal::CaptureStderr();
  run_command(in("no-such-shell"), "/C echo x > out.txt");
  run_command("Q:\\COMMAND.COM", "/C echo x > out.txt");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(::access("out.txt", F_OK), 0);
  run_command("", "");
  EXPECT_EQ(last_command_exit(), -1);

  // An executable file that is no program (a DOS COMMAND.COM on a FAT mount) is not
  // handed to /bin/sh as a script, named with or without its directory.
  testing::write_file("COMMAND.COM", "MZ\x90\nprintf x > out.txt\n");
  ::chmod("COMMAND.COM", 0755);
  ::testing::internal::CaptureStderr();
  run_command(in("COMMAND.COM"), "/C X");
  EXPECT_EQ(last_command_exit(), 127);
  run_command("COMMAND.COM", "/C X");
  EXPECT_EQ(last_command_exit(), 127);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(::access("out.txt", F_OK), 0);
}

TEST(ShQuoteTest, QuotesOnlyWhatTheShellWouldTouch) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"SONG.MOD", "SONG.MOD"},
      {"docs/a-b_c.txt", "docs/a-b_c.txt"},
      {"", "''"},
      {"my file", "'my file'"},
      {"it's", "'it'\\''s'"},
      {"$HOME", "'$HOME'"},
      {"a;rm -rf x", "'a;rm -rf x'"},
      {"*.txt", "'*.txt'"},
      {"back\\slash", "'back\\slash'"},
      {"tab\there", "'tab\there'"},
      {"~user", "'~user'"},
  };
  for (const Case& c : cases) EXPECT_EQ(sh_quote_if_needed(c.in), c.out) << c.in;
  // What comes back reaches the shell as the one original word.
  testing::ScopedTempDir dir;
  std::string nasty = "a b'c\"$d`e;f*";
  run_command("", "/C printf %s " + sh_quote_if_needed(nasty) + " > word.txt");
  EXPECT_EQ(testing::read_file("word.txt"), nasty);
}

}  // namespace
}  // namespace dos
