#include "entry_runner.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "batch_file.h"
#include "command.h"
#include "dos_error.h"
#include "headless_console.h"
#include "test_support.h"

namespace runpick {
namespace {

using dos::testing::read_file;
using dos::testing::write_file;

const char kMenu[] =
    "Tools\r\n"
    "    cd \\TOOLS\r\n"
    "    tc\r\n"
    "Gap\r\n"
    "  echo one\r\n"
    "\r\n"
    "  echo two\r\n"
    "EmptyFirst\r\n"
    "\r\n"
    "  echo never\r\n"
    "Commented\r\n"
    "  echo before\r\n"
    "; stop\r\n"
    "  echo after\r\n"
    "Dup\r\n"
    "  echo first dup\r\n"
    "Dup\r\n"
    "  echo second dup\r\n"
    "dup\r\n"
    "  echo lower case\r\n"
    "Macro\r\n"
    " edit !.!\r\n"
    "Last";

std::optional<std::string> batch_contents() {
  if (::access(kBatchFileName, F_OK) != 0) return std::nullopt;
  return read_file(kBatchFileName);
}

std::set<std::string> listing() {
  std::set<std::string> names;
  DIR* d = ::opendir(".");
  while (dirent* e = ::readdir(d)) names.insert(e->d_name);
  ::closedir(d);
  return names;
}

class EntryRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("COMSPEC");
    write_file("VC.MNU", kMenu);
    // A command interpreter that keeps its arguments and the batch file it was given.
    write_file("record.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir_.path() +
                                "/args.txt\"\ncp RUNPICK.BAT \"" + dir_.path() + "/seen.bat\"\n");
    ::chmod("record.sh", 0755);
  }
  void TearDown() override {
    ::unsetenv("COMSPEC");
    dos::set_child_hooks(nullptr, nullptr);
  }
  void use_recorder() { ::setenv("COMSPEC", (dir_.path() + "/record.sh").c_str(), 1); }

  dos::testing::ScopedTempDir dir_;
};

TEST_F(EntryRunnerTest, WriteBatchCopiesTheBlockOfTheFirstEqualTitle) {
  const MacroValues readme = make_macro_values("C:\\DOC\\README.TXT");
  struct Case {
    std::string title;
    std::optional<std::string> batch;  // nothing: no batch file is made
  } cases[] = {
      {"Tools", "cd \\TOOLS\r\ntc\r\n"},
      {"Gap", "echo one\r\n\r\necho two\r\n"},
      {"EmptyFirst", ""},
      {"Commented", "echo before\r\n"},
      {"Dup", "echo first dup\r\n"},
      {"dup", "echo lower case\r\n"},
      {"Macro", "edit C:\\DOC\\README.TXT   \r\n"},
      {"Last", std::nullopt},
      {"Missing", std::nullopt},
  };
  for (const Case& c : cases) {
    ::unlink(kBatchFileName);
    EXPECT_EQ(write_batch("VC.MNU", c.title, readme, BatchReader::kInterpreter),
              c.batch.has_value())
        << c.title;
    EXPECT_EQ(batch_contents(), c.batch) << c.title;
  }
}

TEST_F(EntryRunnerTest, WriteBatchReadsAMenuWithLfLineEnds) {
  write_file("NC.MNU",
             "Tools\n"
             "    cd /tools\n"
             "\n"
             "\ttc\n"
             "EmptyFirst\n"
             "\n"
             "  echo never\n"
             "Commented\n"
             "  echo before\r\n"  // CR LF and LF mixed
             "; stop\n"
             "  echo after\n"
             "Last\n");
  struct Case {
    std::string title;
    std::optional<std::string> batch;  // nothing: no batch file is made
  } cases[] = {
      {"Tools", "cd /tools\r\n\r\ntc\r\n"},
      {"EmptyFirst", ""},
      {"Commented", "echo before\r\n"},
      {"Last", std::nullopt},  // its LF ends the file: no empty line follows
      {"Tools\n    cd /tools", std::nullopt},
  };
  for (const Case& c : cases) {
    ::unlink(kBatchFileName);
    EXPECT_EQ(write_batch("NC.MNU", c.title, MacroValues{}, BatchReader::kShell),
              c.batch.has_value())
        << c.title;
    EXPECT_EQ(batch_contents(), c.batch) << c.title;
  }
}

TEST_F(EntryRunnerTest, LongLinesAreUsedWhole) {
  // A 300-character body line runs whole; a title line counts with its first 255
  // characters, as the entry table holds it.
  const std::string deep = "area/" + std::string(150, 'd') + "/" + std::string(130, 'e');
  const std::string body = "    rm -f " + deep + "/old";
  ASSERT_EQ(body.size(), 300u);
  const std::string title = "T" + std::string(299, 't');
  ASSERT_EQ(::system(("mkdir -p " + deep + " && touch " + deep + "/old " + deep + "/keep").c_str()),
            0);
  for (const char* end : {"\r\n", "\n"}) {
    write_file("NC.MNU", title + end + body + end + "    echo !.!" + end);
    ::unlink(kBatchFileName);
    ASSERT_TRUE(
        write_batch("NC.MNU", title.substr(0, 255), make_macro_values("a b"), BatchReader::kShell));
    EXPECT_EQ(read_file(kBatchFileName), body.substr(4) + "\r\necho 'a b'   \r\n");
  }
  ::unlink(kBatchFileName);
  dos::HeadlessConsole con;
  run_entry("NC.MNU", title.substr(0, 255), MacroValues{});
  EXPECT_NE(::access((deep + "/old").c_str(), F_OK), 0);
  EXPECT_EQ(::access((deep + "/keep").c_str(), F_OK), 0);
}

TEST_F(EntryRunnerTest, InterpreterRunsTheBatchWhichIsDeletedBeforeAndAfter) {
  dos::HeadlessConsole con;
  write_file("RUNPICK.BAT", "stale\r\n");  // left by an earlier run
  use_recorder();
  run_entry("VC.MNU", "Tools", MacroValues{});
  EXPECT_EQ(read_file("args.txt"), "/C\nRUNPICK.BAT\n");
  EXPECT_EQ(read_file("seen.bat"), "cd \\TOOLS\r\ntc\r\n");
  EXPECT_EQ(::access("RUNPICK.BAT", F_OK), -1);
  // The screen was cleared white on black, and the console was suspended for the child.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(con.row_text(row), std::string(80, ' ')) << row;
    EXPECT_EQ(con.attr(1, row), 0x0F);
  }
  EXPECT_EQ(con.backend().suspends, 1);
  // The terminal's normal screen, where the child wrote, was cleared in those colours
  // for it, and given its plain attributes back after it.
  EXPECT_EQ(con.backend().normal_screen_clears, 1);
  EXPECT_EQ(con.backend().normal_screen_attr, 0x0F);
  EXPECT_EQ(con.backend().normal_screen_plains, 1);
}

TEST_F(EntryRunnerTest, AnEntryWithoutCommandsStillRunsTheEmptyBatch) {
  dos::HeadlessConsole con;
  use_recorder();
  run_entry("VC.MNU", "EmptyFirst", MacroValues{});
  EXPECT_EQ(read_file("seen.bat"), "");
  EXPECT_EQ(::access("RUNPICK.BAT", F_OK), -1);
}

TEST_F(EntryRunnerTest, TheLastTitleRunsNothingButTheOldBatchIsGone) {
  dos::HeadlessConsole con;
  con.console().write_text("kept");
  write_file("RUNPICK.BAT", "stale\r\n");
  use_recorder();
  run_entry("VC.MNU", "Last", MacroValues{});
  EXPECT_NE(::access("args.txt", F_OK), 0);
  EXPECT_NE(::access("RUNPICK.BAT", F_OK), 0);
  EXPECT_EQ(con.row_text(1).substr(0, 4), "kept");
  EXPECT_EQ(con.backend().suspends, 0);
  EXPECT_EQ(con.backend().normal_screen_clears, 0);
}

TEST_F(EntryRunnerTest, AUsersBatchFileInAnotherCaseIsNeitherRunNorDeleted) {
  dos::HeadlessConsole con;
  struct Case {
    const char* name;
    const char* title;
    const char* seen;  // what the interpreter ran; nothing: it did not run
  } cases[] = {
      {"runpick.bat", "Tools", "cd \\TOOLS\r\ntc\r\n"},
      {"RunPick.Bat", "Tools", "cd \\TOOLS\r\ntc\r\n"},
      {"runpick.BAT", "EmptyFirst", ""},
      // No batch file is made: the user's file, which the probe finds, is not run.
      {"runpick.bat", "Last", nullptr},
      {"Runpick.bat", "Missing", nullptr},
  };
  for (const Case& c : cases) {
    write_file(c.name, "echo the user's own\r\n");
    use_recorder();
    run_entry("VC.MNU", c.title, MacroValues{});
    if (c.seen != nullptr) {
      EXPECT_EQ(read_file("seen.bat"), c.seen) << c.name << " " << c.title;
    } else {
      EXPECT_NE(::access("args.txt", F_OK), 0) << c.name << " " << c.title;
    }
    EXPECT_EQ(read_file(c.name), "echo the user's own\r\n") << c.name << " " << c.title;
    EXPECT_NE(::access("RUNPICK.BAT", F_OK), 0) << c.name << " " << c.title;
    ::unlink(c.name);
    ::unlink("args.txt");
    ::unlink("seen.bat");
  }
  EXPECT_FALSE(batch_file_present());
  write_file("RUNPICK.BAT", "");
  EXPECT_TRUE(batch_file_present());
}

TEST_F(EntryRunnerTest, AnInterpreterThatCannotStartRunsNothingAndTheBatchGoes) {
  dos::HeadlessConsole con;
  ::setenv("COMSPEC", (dir_.path() + "/no-such-interpreter").c_str(), 1);
  run_entry("VC.MNU", "Tools", MacroValues{});  // no report, no fatal error
  EXPECT_EQ(dos::last_command_exit(), 127);
  EXPECT_NE(::access("args.txt", F_OK), 0);
  EXPECT_NE(::access("RUNPICK.BAT", F_OK), 0);
}

TEST_F(EntryRunnerTest, ComspecGetsTheNameUnquoted) {
  dos::HeadlessConsole con;
  use_recorder();
  run_entry("VC.MNU", "Macro", make_macro_values("my file.txt"));
  EXPECT_EQ(read_file("seen.bat"), "edit my file.txt   \r\n");
}

TEST_F(EntryRunnerTest, ShellGetsEachNameAsThatOneName) {
  write_file("VC.MNU",
             "Copy\r\n"
             "  cp !.! copied.out\r\n"
             "Parts\r\n"
             "  printf '[%s]\\n' ''!.y x.! > parts.out\r\n");
  dos::HeadlessConsole con;
  // The last three hold a CR before an LF, a CR, and a Ctrl-Z: line end and end mark
  // of a batch file.
  const std::string names[] = {
      "a;touch PWNED",
      "$(touch PWNED)",
      "`touch PWNED`.txt",
      "my file.txt",
      "it's \"quoted\".txt",
      "*.txt",
      "back\\slash & more|x>y.txt",
      "line\nbreak.txt",
      "tab\there#~.txt",
      "cr\r\nlf.txt",
      "lone\rcr.txt",
      "ctrl\x1az.txt",
  };
  for (const std::string& name : names) {
    write_file(name, "contents of " + name);
    const std::set<std::string> before = listing();
    run_entry("VC.MNU", "Copy", make_macro_values(name));
    EXPECT_EQ(read_file("copied.out"), "contents of " + name) << name;
    std::set<std::string> after = listing();
    after.erase("copied.out");
    EXPECT_EQ(after, before) << name;  // nothing else was made, and the batch is gone
    ::unlink("copied.out");
    ::unlink(name.c_str());
  }
  // Stem and extension are quoted each on its own.
  run_entry("VC.MNU", "Parts", make_macro_values("my dir/a;b.t t"));
  EXPECT_EQ(read_file("parts.out"), "[my dir/a;b]\n[y]\n[x..t t]\n");
  // Plain names reach the shell as the bytes the macros give.
  run_entry("VC.MNU", "Parts", make_macro_values("/srv/readme.txt"));
  EXPECT_EQ(read_file("parts.out"), "[/srv/readme]\n[y]\n[x..txt]\n");
}

TEST_F(EntryRunnerTest, APlantedLinkIsNeverFollowed) {
  // A link that another user put at the batch file's name: a link to a file, like a
  // file, is deleted as the left-over batch file (the name alone goes); a link to
  // nothing is not found, so the name is not free and the run ends with code 5. Never
  // is the target opened, written or created.
  struct Case {
    const char* what;
    std::function<void()> plant;
    int code;  // the run's fatal code; 0: none
    bool ran;  // the entry's commands ran
  } cases[] = {
      {"symbolic link to a file", [] { ASSERT_EQ(::symlink("victim", "RUNPICK.BAT"), 0); }, 0,
       true},
      {"symbolic link by a full path",
       [this] { ASSERT_EQ(::symlink((dir_.path() + "/victim").c_str(), "RUNPICK.BAT"), 0); }, 0,
       true},
      {"hard link", [] { ASSERT_EQ(::link("victim", "RUNPICK.BAT"), 0); }, 0, true},
      {"dangling symbolic link", [] { ASSERT_EQ(::symlink("planted.txt", "RUNPICK.BAT"), 0); }, 5,
       false},
      {"symbolic link to a read-only file",
       [] {
         ASSERT_EQ(::chmod("victim", 0444), 0);
         ASSERT_EQ(::symlink("victim", "RUNPICK.BAT"), 0);
       },
       5, false},
  };
  write_file("VC.MNU", "Write\r\n  echo ran > ran.out\r\n");
  dos::HeadlessConsole con;
  for (const Case& c : cases) {
    write_file("victim", "keep\r\n");
    c.plant();
    ::testing::internal::CaptureStderr();
    int code = 0;
    try {
      run_entry("VC.MNU", "Write", MacroValues{});
    } catch (const dos::ProgramExit& e) {
      code = e.code;
    }
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code) << c.what << ": " << report;
    EXPECT_EQ(::access("ran.out", F_OK) == 0, c.ran) << c.what;
    EXPECT_EQ(read_file("victim"), "keep\r\n") << c.what;
    struct stat st;
    ASSERT_EQ(::stat("victim", &st), 0) << c.what;
    EXPECT_EQ(st.st_nlink, 1u) << c.what;
    EXPECT_NE(::access("planted.txt", F_OK), 0) << c.what;
    if (c.ran) {
      EXPECT_NE(::access("RUNPICK.BAT", F_OK), 0) << c.what;  // ours, deleted after the run
    }
    ::unlink("RUNPICK.BAT");
    ::unlink("ran.out");
    ::chmod("victim", 0644);
    ::unlink("victim");
  }
}

// The status and standard error of run_entry.
std::pair<int, std::string> entry_run(const std::string& title, const MacroValues& macros) {
  ::testing::internal::CaptureStderr();
  int code = 0;
  try {
    run_entry("VC.MNU", title, macros);
  } catch (const dos::ProgramExit& e) {
    code = e.code;
  }
  return {code, ::testing::internal::GetCapturedStderr()};
}

TEST_F(EntryRunnerTest, AComspecProgramRunsOnlyWhereNoOtherUserCanChangeTheName) {
  if (::geteuid() != 0) GTEST_SKIP() << "the directory's owner is set as root";
  struct Case {
    mode_t mode;
    uid_t owner;
    bool refused;
  } cases[] = {
      {0700, 0, false}, {0755, 0, false}, {01777, 0, false},
      {0775, 0, true},  {0757, 0, true},  {0755, 65534, true},
  };
  ::setenv("COMSPEC", (dir_.path() + "/record.sh").c_str(), 1);
  dos::HeadlessConsole con;
  for (const Case& c : cases) {
    ASSERT_EQ(::chmod(".", c.mode), 0);
    ASSERT_EQ(::chown(".", c.owner, 0), 0);
    ::unlink("args.txt");
    const auto [code, report] = entry_run("Tools", MacroValues{});
    EXPECT_EQ(code, c.refused ? 5 : 0) << std::oct << c.mode << ": " << report;
    EXPECT_EQ(::access("args.txt", F_OK) == 0, !c.refused) << std::oct << c.mode;
    EXPECT_NE(::access(kBatchFileName, F_OK), 0) << std::oct << c.mode;
    if (c.refused) {
      EXPECT_EQ(report, "runpick: the directory " + dir_.path() + " is open to other users (" +
                            (c.owner != 0     ? "it belongs to another user"
                             : c.mode == 0775 ? "its group can write in it"
                                              : "everyone can write in it") +
                            "), so the program that COMSPEC names could be given another "
                            "RUNPICK.BAT than the one written: nothing run\n");
    }
  }
  ::chown(".", 0, 0);
  ::chmod(".", 0700);
}

TEST_F(EntryRunnerTest, AValueThatCannotBeQuotedRefusesTheEntryAndNothingRuns) {
  write_file("VC.MNU",
             "Safe\r\n  echo ran > ran.out\r\n  printf '%s' !.! > got\r\n"
             "Eval\r\n  echo ran > ran.out\r\n  eval \"echo !.!\" >/dev/null\r\n"
             "Late\r\n  echo ran > ran.out; x=!.!\r\n  echo \"$x\" | sh\r\n");
  dos::HeadlessConsole con;
  struct Case {
    const char* title;
    std::string name;
    int code;
    std::string report;
  } cases[] = {
      {"Safe", "$(touch PWNED)", 0, ""},
      {"Eval", "readme.txt", 0, ""},
      {"Eval", "$(touch PWNED)", 5,
       "runpick: line 6: cannot quote !.! safely here: \"eval\" reads text again as shell code\n"},
      {"Late", "a;touch PWNED", 5,
       "runpick: line 9: cannot quote !.! safely here: \"sh\" reads text again as shell code\n"},
  };
  for (const Case& c : cases) {
    const auto [code, report] = entry_run(c.title, make_macro_values(c.name));
    EXPECT_EQ(code, c.code) << c.title << " " << c.name;
    EXPECT_EQ(report, c.report) << c.title << " " << c.name;
    EXPECT_EQ(::access("ran.out", F_OK) == 0, c.code == 0) << c.title << " " << c.name;
    EXPECT_NE(::access("PWNED", F_OK), 0) << c.title << " " << c.name;
    EXPECT_NE(::access(kBatchFileName, F_OK), 0) << c.title << " " << c.name;
    ::unlink("ran.out");
  }
  EXPECT_EQ(read_file("got"), "$(touch PWNED)");
}

TEST(InterpreterNamedTest, BlanksNameNothing) {
  EXPECT_TRUE(interpreter_named("C:\\COMMAND.COM"));
  EXPECT_FALSE(interpreter_named(""));
  EXPECT_FALSE(interpreter_named("  \t"));
}

}  // namespace
}  // namespace runpick
