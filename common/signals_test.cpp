// The signals module: which handler runs for each signal, in which order the end-time
// work runs, and what a second signal does. Every case that lets a signal end the
// program, or leaves SIGHUP and SIGTERM ignored, runs in a child process.
#include "signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace dos::signals {
namespace {

void say(const char* text) {
  if (::write(STDERR_FILENO, text, std::strlen(text)) < 0) {
    // the test sees the missing text
  }
}

void save_a(int) {
  say("[save a]");
}
void save_b(int) {
  say("[save b]");
}
void save_c(int) {
  say("[save c]");
}
void restore(int) {
  say("[restore]");
}
void clean_up(int) {
  say("[clean-up]");
}
// The action that was there before ours: a sanitizer's report, here a mark and an end.
void previous(int) {
  say("[previous]");
  ::_exit(3);
}
void other(int) {}

// Registered out of order on purpose: the stages decide, not the registration.
void register_all() {
  add_end_callback(EndStage::kCleanUp, clean_up);
  add_end_callback(EndStage::kRestoreTerminal, restore);
  add_end_callback(EndStage::kSaveWork, save_a);
}

TEST(SignalsDeathTest, EachSignalRunsItsStagesInOrderThenThePreviousAction) {
  struct Case {
    int signal;
    const char* output;  // the whole of standard error
  } cases[] = {
      {SIGHUP, "^\\[save a\\]\\[restore\\]\\[clean-up\\]\\[previous\\]$"},
      {SIGTERM, "^\\[save a\\]\\[restore\\]\\[clean-up\\]\\[previous\\]$"},
      // A crash leaves the work as it is: no save.
      {SIGSEGV, "^\\[restore\\]\\[clean-up\\]\\[previous\\]$"},
      {SIGABRT, "^\\[restore\\]\\[clean-up\\]\\[previous\\]$"},
      {SIGBUS, "^\\[restore\\]\\[clean-up\\]\\[previous\\]$"},
      {SIGFPE, "^\\[restore\\]\\[clean-up\\]\\[previous\\]$"},
      {SIGILL, "^\\[restore\\]\\[clean-up\\]\\[previous\\]$"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          std::signal(c.signal, previous);
          register_all();
          watch_ends();
          ::raise(c.signal);
          ::_exit(0);
        },
        ::testing::ExitedWithCode(3), c.output)
        << strsignal(c.signal);
  }
}

TEST(SignalsDeathTest, AnEndRequestWithTheDefaultActionEndsByTheSignal) {
  EXPECT_EXIT(
      {
        std::signal(SIGTERM, SIG_DFL);
        register_all();
        watch_ends();
        ::raise(SIGTERM);
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "^\\[save a\\]\\[restore\\]\\[clean-up\\]$");
}

TEST(SignalsDeathTest, CallbacksKeepTheirOrderWithinAStageAndComeOnce) {
  EXPECT_EXIT(
      {
        add_end_callback(EndStage::kSaveWork, save_a);
        add_end_callback(EndStage::kSaveWork, save_b);
        add_end_callback(EndStage::kSaveWork, save_a);         // once is enough
        add_end_callback(EndStage::kRestoreTerminal, save_b);  // at one stage only
        remove_end_callback(save_a);
        add_end_callback(EndStage::kSaveWork, save_c);
        add_end_callback(EndStage::kSaveWork, save_a);
        watch_ends();
        ::raise(SIGTERM);
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "^\\[save b\\]\\[save c\\]\\[save a\\]$");
}

TEST(Signals, AFullStageTakesNoMore) {
  void (*const callbacks[])(int) = {save_a, save_b, save_c, restore};
  for (auto callback : callbacks) EXPECT_TRUE(add_end_callback(EndStage::kCleanUp, callback));
  EXPECT_FALSE(add_end_callback(EndStage::kCleanUp, clean_up));
  EXPECT_TRUE(add_end_callback(EndStage::kSaveWork, clean_up));  // another stage has room
  for (auto callback : callbacks) remove_end_callback(callback);
  remove_end_callback(clean_up);
}

// Deferred: the first request waits for the key wait; every arrival saves at once; a
// later request changes nothing; once watching stops, both end requests are ignored.
// The exit code names the first check that failed.
int deferred_ends() {
  register_all();
  watch_ends();
  defer_end_requests(true);
  if (end_request() != 0) return 10;
  ::raise(SIGHUP);
  if (end_request() != SIGHUP) return 11;
  ::raise(SIGTERM);
  ::raise(SIGHUP);
  if (end_request() != SIGHUP) return 12;
  stop_watching();
  if (installed_handler(SIGHUP) != SIG_IGN || installed_handler(SIGTERM) != SIG_IGN) return 13;
  ::raise(SIGHUP);
  ::raise(SIGTERM);
  // Crashes are back at what they were.
  if (installed_handler(SIGSEGV) == SIG_IGN) return 14;
  say("[alive]");
  return 0;
}

TEST(SignalsDeathTest, ADeferredEndRequestWaitsAndASecondOneIsNewsOfTheSame) {
  EXPECT_EXIT(::_exit(deferred_ends()), ::testing::ExitedWithCode(0),
              "^\\[save a\\]\\[save a\\]\\[save a\\]\\[alive\\]$");
}

TEST(SignalsDeathTest, WithoutDeferringTheFirstRequestEnds) {
  EXPECT_EXIT(
      {
        register_all();
        watch_ends();
        defer_end_requests(true);
        defer_end_requests(false);
        ::raise(SIGHUP);
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGHUP), "^\\[save a\\]\\[restore\\]\\[clean-up\\]$");
}

TEST(Signals, StopWatchingPutsThePreviousActionsBack) {
  const int caught[] = {SIGINT, SIGHUP, SIGTERM, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
  for (int sig : caught) std::signal(sig, other);
  watch_break();
  watch_ends();
  watch_ends();  // a second watch keeps the first's idea of what was there before
  for (int sig : caught) EXPECT_NE(installed_handler(sig), &other) << strsignal(sig);
  stop_watching();
  for (int sig : caught) {
    EXPECT_EQ(installed_handler(sig), &other) << strsignal(sig);
    std::signal(sig, SIG_DFL);
  }
}

TEST(Signals, CtrlCSetsTheBreakFlagOnce) {
  watch_break();
  EXPECT_FALSE(break_pending());
  ::raise(SIGINT);
  EXPECT_TRUE(break_pending());
  EXPECT_TRUE(take_break());
  EXPECT_FALSE(take_break());
  note_break();
  EXPECT_TRUE(break_pending());
  forget_break();
  EXPECT_FALSE(break_pending());
  note_break();
  watch_break();  // watching anew starts without a break
  EXPECT_FALSE(break_pending());
  stop_watching();
}

// A blocking read wakes up at a Ctrl-C: the handler goes in without SA_RESTART. The
// child reads an empty pipe; the test sends SIGINT until the child has ended, and
// after two seconds writes to the pipe, which a restarted read would take.
TEST(Signals, CtrlCWakesABlockingRead) {
  int input[2];
  int ready[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    watch_break();
    char byte = 'r';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(20);
    const ssize_t n = ::read(input[0], &byte, 1);
    ::_exit(n < 0 && errno == EINTR && take_break() ? 0 : 21);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 100 && done == 0; ++i) {
    ::kill(child, SIGINT);
    ::usleep(20000);
    done = ::waitpid(child, &status, WNOHANG);
  }
  if (done == 0) {
    ASSERT_EQ(::write(input[1], "x", 1), 1);
    done = ::waitpid(child, &status, 0);
  }
  for (int fd : {input[0], input[1], ready[0], ready[1]}) ::close(fd);
  ASSERT_EQ(done, child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SignalsDeathTest, EndAtBreakRunsTheCleanUpAndEndsWithTheCode) {
  EXPECT_EXIT(
      {
        register_all();
        end_at_break(255);
        ::raise(SIGINT);
        ::_exit(0);
      },
      ::testing::ExitedWithCode(255), "^\\[restore\\]\\[clean-up\\]$");
}

TEST(SignalsDeathTest, AnIgnoredCtrlCStaysIgnored) {
  EXPECT_EXIT(
      {
        std::signal(SIGINT, SIG_IGN);
        register_all();
        const bool caught = end_at_break(255);
        ::raise(SIGINT);
        say("[alive]");
        ::_exit(caught ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "^\\[alive\\]$");
}

// The dispositions a child starts with, as the child finds them: 1 for the default,
// 2 for ignored, 3 for anything else; SIGINT's in the tens, SIGQUIT's in the units.
int child_dispositions(const ChildHold& hold) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    hold.set_up_child();
    auto code = [](int sig) {
      const Handler h = installed_handler(sig);
      return h == SIG_DFL ? 1 : h == SIG_IGN ? 2 : 3;
    };
    if (installed_handler(SIGXFSZ) != SIG_DFL) ::_exit(99);
    ::_exit(code(SIGINT) * 10 + code(SIGQUIT));
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Signals, ChildHoldIgnoresCtrlCAndQuitAndGivesTheChildTheDefaults) {
  struct Case {
    Handler before_int;
    Handler before_quit;
    int in_child;
  } cases[] = {
      {nullptr, SIG_DFL, 11},  // nullptr: the break flag's handler
      {SIG_IGN, SIG_DFL, 21},  // a background job keeps Ctrl-C ignored in its children
      {SIG_DFL, SIG_IGN, 12},
  };
  for (const Case& c : cases) {
    if (c.before_int == nullptr)
      watch_break();
    else
      std::signal(SIGINT, c.before_int);
    std::signal(SIGQUIT, c.before_quit);
    const Handler outside = installed_handler(SIGINT);
    {
      const ChildHold hold;
      EXPECT_EQ(installed_handler(SIGINT), SIG_IGN);
      EXPECT_EQ(installed_handler(SIGQUIT), SIG_IGN);
      ::raise(SIGINT);  // the child's: not a break of ours
      EXPECT_FALSE(break_pending());
      EXPECT_EQ(child_dispositions(hold), c.in_child);
    }
    EXPECT_EQ(installed_handler(SIGINT), outside);
    EXPECT_EQ(installed_handler(SIGQUIT), c.before_quit);
    stop_watching();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGQUIT, SIG_DFL);
  }
}

TEST(Signals, ThePlainStopStandsInWhileAwayUnlessTheStopIsIgnored) {
  std::signal(SIGTSTP, other);
  plain_stop();
  EXPECT_EQ(installed_handler(SIGTSTP), SIG_DFL);
  plain_stop();  // a second time keeps the handler saved the first time
  own_stop_again();
  EXPECT_EQ(installed_handler(SIGTSTP), &other);
  own_stop_again();  // nothing saved: nothing changes
  EXPECT_EQ(installed_handler(SIGTSTP), &other);

  std::signal(SIGTSTP, SIG_IGN);
  plain_stop();
  EXPECT_EQ(installed_handler(SIGTSTP), SIG_IGN);
  own_stop_again();
  EXPECT_EQ(installed_handler(SIGTSTP), SIG_IGN);
  std::signal(SIGTSTP, SIG_DFL);
}

TEST(Signals, EndRequestsWaitForEachOtherAndCrashesForNothing) {
  watch_ends();
  for (int sig : {SIGHUP, SIGTERM}) {
    const sigset_t blocked = blocked_while_handling(sig);
    EXPECT_EQ(sigismember(&blocked, SIGHUP), 1) << strsignal(sig);
    EXPECT_EQ(sigismember(&blocked, SIGTERM), 1) << strsignal(sig);
  }
  const sigset_t crash = blocked_while_handling(SIGSEGV);
  EXPECT_EQ(sigismember(&crash, SIGHUP), 0);
  stop_watching();
}

}  // namespace
}  // namespace dos::signals
