// Every signal handler of the programs, in one place. Programs say what a signal is to
// do for them and register their end-time work here; no other code installs a handler.
//
// Ctrl-C (SIGINT) is Ctrl-Break:
//   watch_break()      it sets the break flag, which the key wait reads. The handler is
//                      installed without SA_RESTART, so a blocking read returns at once.
//   end_at_break(code) it ends the program from the handler: the end callbacks run (see
//                      below), then _exit(code).
// SIGHUP and SIGTERM are end requests; SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL are
// crashes. watch_ends() catches all seven:
//   - At each end request the kSaveWork callbacks run first, at once. SIGHUP and SIGTERM
//     are blocked while either is handled, so that work never runs twice at a time.
//   - When end requests are deferred (defer_end_requests(true): the program has a hangup
//     handler, see console.h), the first request is kept for end_request(), where the
//     key wait finds it and the program ends in ordinary code. A later one is news of
//     the same end (a closing terminal sends SIGHUP twice) and does nothing more.
//   - Otherwise, and at a crash, the kRestoreTerminal and then the kCleanUp callbacks
//     run, and the signal is raised again under the action that was there before ours
//     (the default, or a sanitizer's): it ends the program as it would have without us.
// stop_watching() puts every action back as it was before. When an end request is
// pending, SIGHUP and SIGTERM are ignored from then on instead: the program is on its way
// out through its handler, and a second signal must not cut that short.
//
// While a child program runs (ChildHold), Ctrl-C and Ctrl-\ belong to it alone; while
// the terminal is given away, a stop (Ctrl-Z, SIGTSTP) is the plain one (plain_stop).
// SIGCONT has no handler of ours: the stop handler in place (the terminal library's)
// takes the terminal back itself when the program goes on.
//
// Handlers only set flags, or run the registered callbacks, which must be
// async-signal-safe (write, tcsetattr, open, fsync, _exit; no allocation, no stdio).
// The programs are single-threaded; registration happens in ordinary code.
#pragma once

#include <csignal>

namespace dos::signals {

// The stages of end-time work, in the order they run: the work a program must not lose,
// then the terminal given back, then the program's last words and clean-up. kSaveWork
// runs at end requests alone: at a crash the work may be half changed, and Ctrl-Break is
// the user's own choice to end.
enum class EndStage { kSaveWork, kRestoreTerminal, kCleanUp };
constexpr int kEndStages = 3;

// An end callback, called with the signal from the handler.
using EndCallback = void (*)(int signal);

// Registers `callback` at `stage`; within a stage callbacks run in the order registered.
// A callback registered already (at any stage) is not added again; a full stage (four
// callbacks) takes no more, and then false comes back.
bool add_end_callback(EndStage stage, EndCallback callback);
void remove_end_callback(EndCallback callback);

// Ctrl-C sets the break flag. The flag is cleared when watching starts.
void watch_break();
// True when a Ctrl-Break arrived that nobody has taken yet.
bool break_pending();
// Takes the break: true when one was pending, and then the flag is clear.
bool take_break();
// A Ctrl-Break seen by other means (Ctrl-C read as a character); forget_break drops one.
void note_break();
void forget_break();

// Ctrl-C runs the end callbacks and ends the program with `exit_code`. A program started
// with Ctrl-C ignored (a background job of a script) keeps ignoring it: false then.
bool end_at_break(int exit_code);

// SIGHUP, SIGTERM and the crash signals are caught as described above. The pending end
// request is cleared when watching starts.
void watch_ends();
// Whether an end request waits for the key wait (true) or ends the program at once.
void defer_end_requests(bool defer);
// The deferred end request's signal, 0 when none has arrived.
int end_request();

// Every action this module installed (break, ends, crashes) back as it was.
void stop_watching();

// For the time a child program runs: SIGINT and SIGQUIT ignored, and afterwards as they
// were. Between fork and exec the child calls set_up_child() (async-signal-safe): the
// two signals default unless the program had them ignored before the hold, the
// file-size and pipe signals that the DOS layer may ignore default, nothing blocked.
class ChildHold {
 public:
  ChildHold();
  ~ChildHold();
  ChildHold(const ChildHold&) = delete;
  ChildHold& operator=(const ChildHold&) = delete;
  void set_up_child() const;

 private:
  struct sigaction saved_int_;
  struct sigaction saved_quit_;
};

// While the terminal is given away, a stop is the plain one: SIGTSTP's action becomes
// the default, unless it is ignored (a caller's choice) or the plain stop is in place
// already. own_stop_again() puts the action that was there back.
void plain_stop();
void own_stop_again();

// What is installed for `signal` now, for tests and diagnostics: its handler
// (SIG_DFL, SIG_IGN or a function) and the signals blocked while it runs.
using Handler = void (*)(int);
Handler installed_handler(int signal);
sigset_t blocked_while_handling(int signal);

}  // namespace dos::signals
