// The one owner of the programs' signal handlers (see signals.h for what each signal
// does). The handlers touch only the flags and tables below and the callbacks
// registered; everything else here runs in ordinary code.
#include "signals.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dos::signals {

namespace {

// What the handlers read and write.
volatile std::sig_atomic_t g_break = 0;        // Ctrl-C arrived, nobody took it yet
volatile std::sig_atomic_t g_end_request = 0;  // the deferred end request's signal
volatile std::sig_atomic_t g_defer_ends = 0;   // end requests wait for the key wait
volatile std::sig_atomic_t g_break_exit = 0;   // the exit code of end_at_break

constexpr int kPerStage = 4;
EndCallback volatile g_callbacks[kEndStages][kPerStage] = {};

// The signals this module may catch, in the order they are installed, each with the
// action that was there before ours.
struct Caught {
  int signal;
  bool ours;
  struct sigaction previous;
};
Caught g_caught[] = {
    {SIGINT, false, {}},  {SIGHUP, false, {}}, {SIGTERM, false, {}}, {SIGSEGV, false, {}},
    {SIGABRT, false, {}}, {SIGBUS, false, {}}, {SIGFPE, false, {}},  {SIGILL, false, {}},
};

Caught* caught(int signal) {
  for (Caught& c : g_caught)
    if (c.signal == signal) return &c;
  return nullptr;
}

bool is_end_request(int signal) {
  return signal == SIGHUP || signal == SIGTERM;
}

void run_stage(EndStage stage, int signal) {
  for (int i = 0; i < kPerStage; ++i) {
    const EndCallback callback = g_callbacks[static_cast<int>(stage)][i];
    if (callback == nullptr) break;
    callback(signal);
  }
}

// The program ends from a handler: the terminal back, the program's last work, and the
// signal again under the action that was there before ours.
void end_from_handler(int signal) {
  run_stage(EndStage::kRestoreTerminal, signal);
  run_stage(EndStage::kCleanUp, signal);
  if (Caught* c = caught(signal); c != nullptr && c->ours) {
    ::sigaction(signal, &c->previous, nullptr);
    c->ours = false;
  }
  ::raise(signal);
}

void on_break_flag(int) {
  g_break = 1;
}

void on_break_end(int signal) {
  run_stage(EndStage::kRestoreTerminal, signal);
  run_stage(EndStage::kCleanUp, signal);
  ::_exit(g_break_exit);
}

void on_end_request(int signal) {
  const int saved_errno = errno;
  run_stage(EndStage::kSaveWork, signal);
  // A request handled already: the program is on its way out. A closing terminal sends
  // SIGHUP twice (the terminal emulator's, then the kernel's when the read meets the
  // end of the input), so the repeat is news of the same end and must not cut the
  // program's own way out short.
  if (g_end_request != 0) {
    errno = saved_errno;
    return;
  }
  if (g_defer_ends != 0) {
    g_end_request = signal;  // the key wait takes it from here
    errno = saved_errno;
    return;
  }
  end_from_handler(signal);
}

void on_crash(int signal) {
  end_from_handler(signal);
}

// Installs `handler` for `signal`, keeping the action that was there before when it is
// not ours already. No SA_RESTART: a key wait wakes up at once.
void install(int signal, void (*handler)(int), const sigset_t& mask) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_mask = mask;
  action.sa_flags = 0;
  struct sigaction before;
  if (::sigaction(signal, &action, &before) != 0) return;
  Caught* c = caught(signal);
  if (!c->ours) {
    c->previous = before;
    c->ours = true;
  }
}

void set_plain(int signal, void (*disposition)(int), struct sigaction* before) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = disposition;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, before);
}

// The end callbacks change with the signals that run them held back.
class HeldBack {
 public:
  HeldBack() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGHUP);
    sigaddset(&held, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~HeldBack() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

}  // namespace

bool add_end_callback(EndStage stage, EndCallback callback) {
  if (callback == nullptr) return false;
  HeldBack held;
  for (auto& row : g_callbacks)
    for (const EndCallback c : row)
      if (c == callback) return true;
  for (auto& slot : g_callbacks[static_cast<int>(stage)]) {
    if (slot == nullptr) {
      slot = callback;
      return true;
    }
  }
  return false;
}

void remove_end_callback(EndCallback callback) {
  HeldBack held;
  for (auto& row : g_callbacks) {
    int kept = 0;
    for (int i = 0; i < kPerStage; ++i) {
      const EndCallback c = row[i];
      if (c != nullptr && c != callback) row[kept++] = c;
    }
    while (kept < kPerStage) row[kept++] = nullptr;
  }
}

void watch_break() {
  g_break = 0;
  sigset_t none;
  sigemptyset(&none);
  install(SIGINT, on_break_flag, none);
}

bool break_pending() {
  return g_break != 0;
}

bool take_break() {
  if (g_break == 0) return false;
  g_break = 0;
  return true;
}

void note_break() {
  g_break = 1;
}

void forget_break() {
  g_break = 0;
}

bool end_at_break(int exit_code) {
  struct sigaction now;
  if (::sigaction(SIGINT, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) return false;
  g_break_exit = exit_code;
  sigset_t none;
  sigemptyset(&none);
  install(SIGINT, on_break_end, none);
  return true;
}

void watch_ends() {
  g_end_request = 0;
  // An end request waits while the other is handled: the save work of the first must
  // be done before the second looks at it.
  sigset_t ends;
  sigemptyset(&ends);
  sigaddset(&ends, SIGHUP);
  sigaddset(&ends, SIGTERM);
  sigset_t none;
  sigemptyset(&none);
  for (Caught& c : g_caught) {
    if (c.signal == SIGINT) continue;
    if (is_end_request(c.signal))
      install(c.signal, on_end_request, ends);
    else
      install(c.signal, on_crash, none);
  }
}

void defer_end_requests(bool defer) {
  g_defer_ends = defer ? 1 : 0;
}

int end_request() {
  return g_end_request;
}

void stop_watching() {
  for (Caught& c : g_caught) {
    if (!c.ours) continue;
    c.ours = false;
    if (g_end_request != 0 && is_end_request(c.signal)) {
      // The program ends after its handler: a second SIGHUP (or SIGTERM) must not kill
      // it before the handler is done.
      set_plain(c.signal, SIG_IGN, nullptr);
      continue;
    }
    ::sigaction(c.signal, &c.previous, nullptr);
  }
}

ChildHold::ChildHold() {
  set_plain(SIGINT, SIG_IGN, &saved_int_);
  set_plain(SIGQUIT, SIG_IGN, &saved_quit_);
}

ChildHold::~ChildHold() {
  ::sigaction(SIGINT, &saved_int_, nullptr);
  ::sigaction(SIGQUIT, &saved_quit_, nullptr);
}

void ChildHold::set_up_child() const {
  if (saved_int_.sa_handler != SIG_IGN) ::signal(SIGINT, SIG_DFL);
  if (saved_quit_.sa_handler != SIG_IGN) ::signal(SIGQUIT, SIG_DFL);
  ::signal(SIGXFSZ, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

namespace {
struct sigaction g_saved_stop;
bool g_stop_saved = false;
}  // namespace

void plain_stop() {
  struct sigaction now;
  if (g_stop_saved || ::sigaction(SIGTSTP, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
  struct sigaction plain;
  std::memset(&plain, 0, sizeof plain);
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  g_stop_saved = ::sigaction(SIGTSTP, &plain, &g_saved_stop) == 0;
}

void own_stop_again() {
  if (!g_stop_saved) return;
  ::sigaction(SIGTSTP, &g_saved_stop, nullptr);
  g_stop_saved = false;
}

Handler installed_handler(int signal) {
  struct sigaction now;
  if (::sigaction(signal, nullptr, &now) != 0) return SIG_ERR;
  return now.sa_handler;
}

sigset_t blocked_while_handling(int signal) {
  struct sigaction now;
  sigset_t mask;
  sigemptyset(&mask);
  if (::sigaction(signal, nullptr, &now) == 0) mask = now.sa_mask;
  return mask;
}

}  // namespace dos::signals
