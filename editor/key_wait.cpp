/*
 * Holds SIGHUP and SIGTERM back until the document list is at rest, then saves a modified document
 * and ends the program. The handler records the signal in g_pending and goes further only while
 * g_waiting is set; WaitScope sets that flag around a key or line read. arm_rescue has to run
 * first, since it fills in the path and the saved handlers that the ending relies on.
 */
#include "key_wait.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "console.h"
#include "dos_path.h"
#include "line_list.h"

namespace editor {

namespace {

volatile std::sig_atomic_t g_waiting = 0;
volatile std::sig_atomic_t g_pending = 0;
volatile std::sig_atomic_t g_armed = 0;
struct sigaction g_old_hup {};
struct sigaction g_old_term {};
char g_rescue_path[4096 + 8];

// Writes all of `data` to `fd`; false on a failure.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Ends the program after a rescue the way the signal's previous handler does.
[[noreturn]] void end_by_signal(int sig) {
  // The previous action goes back first, so that the raise below meets it and not on_end_signal. A
  // previous handler that returns, or an ignored signal, falls through to _exit, which gives 143
  // for SIGTERM (128 + 15).
  struct sigaction old = sig == SIGHUP ? g_old_hup : g_old_term;
  ::sigaction(sig, &old, nullptr);
  g_armed = 0;
  if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
    if ((old.sa_flags & SA_SIGINFO) != 0) {
      old.sa_sigaction(sig, nullptr, nullptr);
    } else {
      old.sa_handler(sig);
    }
  }
  if (old.sa_handler == SIG_DFL) {
    // The signal is blocked while its handler runs, so a raise there would stay pending;
    // unblocking it lets the default action end the process.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
  }
  ::_exit(128 + sig);
}

void rescue_and_end(int sig) {
  if (state.modified) write_rescue_copy();
  end_by_signal(sig);
}

void on_end_signal(int sig) {
  g_pending = sig;
  if (g_waiting != 0) rescue_and_end(sig);
}

}  // namespace

std::string rescue_path_for(const std::string& file_name) {
  dos::HostPath host = dos::to_host_path(file_name);
  return (host.error == 0 && !host.path.empty() ? host.path : file_name) + ".save";
}

// Needs a disarm_rescue between two calls: a second arming would save on_end_signal itself as the
// previous handler.
void arm_rescue(const std::string& rescue_path) {
  std::size_t n = std::min(rescue_path.size(), sizeof g_rescue_path - 1);
  std::memcpy(g_rescue_path, rescue_path.data(), n);
  g_rescue_path[n] = '\0';
  g_pending = 0;
  struct sigaction sa {};
  sa.sa_handler = on_end_signal;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGHUP);
  sigaddset(&sa.sa_mask, SIGTERM);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGHUP, &sa, &g_old_hup);
  ::sigaction(SIGTERM, &sa, &g_old_term);
  g_armed = 1;
}

void disarm_rescue() {
  if (g_armed == 0) return;
  ::sigaction(SIGHUP, &g_old_hup, nullptr);
  ::sigaction(SIGTERM, &g_old_term, nullptr);
  g_armed = 0;
  g_pending = 0;
}

bool write_rescue_copy() {
  if (g_rescue_path[0] == '\0' || state.first_line == nullptr) return false;
  int fd = ::open(g_rescue_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  static char buffer[1 << 16];
  std::size_t used = 0;
  bool ok = true;
  for (const line_record* line = state.first_line; ok && line != nullptr; line = line->next) {
    // Flushes when a full line and its two end bytes might not fit: 809 lines of 81 bytes fill
    // 65529 of the 65536 bytes, and the 810th forces a write.
    if (used + kLineCapacity + 2 > sizeof buffer) {
      ok = write_all(fd, buffer, used);
      used = 0;
    }
    std::memcpy(buffer + used, line->text, line->length);
    used += line->length;
    if (line->next != nullptr) {
      buffer[used++] = '\r';
      buffer[used++] = '\n';
    } else {
      buffer[used++] = '\x1a';
    }
  }
  if (ok) ok = write_all(fd, buffer, used);
  if (ok) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  return ok;
}

int pending_end_signal() {
  return g_pending;
}

void act_on_pending_signal() {
  if (g_armed != 0 && g_pending != 0) rescue_and_end(g_pending);
}

namespace {

// Marks a wait for keys; a signal in it is acted on at once.
struct WaitScope {
  WaitScope() {
    act_on_pending_signal();
    g_waiting = 1;
    // A signal landing between the first check and the flag is merely recorded; this second check
    // catches it before the read can block.
    act_on_pending_signal();
  }
  ~WaitScope() { g_waiting = 0; }
};

}  // namespace

int wait_for_key() {
  WaitScope wait;
  return dos::read_key();
}

std::string wait_for_line() {
  WaitScope wait;
  return dos::read_line();
}

}  // namespace editor
