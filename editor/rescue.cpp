#include "rescue.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "console.h"
#include "dos_file.h"
#include "dos_path.h"
#include "line_list.h"

namespace editor {

namespace {

char g_rescue_path[4096 + 8];
volatile std::sig_atomic_t g_waiting = 0;  // in a key wait: the document is consistent
volatile std::sig_atomic_t g_written = 0;  // the copy has been written
volatile std::sig_atomic_t g_armed = 0;
struct sigaction g_console_hup {};
struct sigaction g_console_term {};

void write_once() {
  if (state.modified && g_written == 0 && write_rescue_copy()) g_written = 1;
}

// Called by the console, outside signal context, at the key wait after the signal.
void on_hangup(int /*signal*/) {
  write_once();
}

// Passes the signal on to the handler that was there before ours.
void pass_on(int sig, siginfo_t* info, void* context) {
  const struct sigaction& before = sig == SIGHUP ? g_console_hup : g_console_term;
  if ((before.sa_flags & SA_SIGINFO) != 0) {
    before.sa_sigaction(sig, info, context);
  } else if (before.sa_handler == SIG_DFL) {
    ::sigaction(sig, &before, nullptr);
    ::raise(sig);
  } else if (before.sa_handler != SIG_IGN) {
    before.sa_handler(sig);
  }
}

void on_end_signal(int sig, siginfo_t* info, void* context) {
  if (g_waiting != 0) write_once();
  pass_on(sig, info, context);
}

// Marks a wait for keys.
struct WaitScope {
  WaitScope() { g_waiting = 1; }
  ~WaitScope() { g_waiting = 0; }
};

}  // namespace

std::string rescue_path_for(const std::string& file_name) {
  dos::HostPath host = dos::to_host_path(file_name);
  std::string path = host.error == 0 && !host.path.empty() ? host.path : file_name;
  // A name at the file system's limit of 255 bytes leaves no room for ".save": its end
  // gives way, so the copy can still be written.
  const std::size_t slash = path.find_last_of('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  constexpr std::size_t kNameMax = 255;
  if (path.size() - base + 5 > kNameMax) path.resize(base + kNameMax - 5);
  return path + ".save";
}

void arm_rescue(const std::string& rescue_path) {
  std::size_t n = std::min(rescue_path.size(), sizeof g_rescue_path - 1);
  std::memcpy(g_rescue_path, rescue_path.data(), n);
  g_rescue_path[n] = '\0';
  g_written = 0;
  dos::set_hangup_handler(on_hangup);
  struct sigaction ours {};
  ours.sa_sigaction = on_end_signal;
  ours.sa_flags = SA_SIGINFO;
  sigemptyset(&ours.sa_mask);
  // A session's end may bring SIGTERM and SIGHUP together: the second must wait until
  // the first has written the copy, or both would write the same file at once.
  sigaddset(&ours.sa_mask, SIGHUP);
  sigaddset(&ours.sa_mask, SIGTERM);
  ::sigaction(SIGHUP, &ours, &g_console_hup);
  ::sigaction(SIGTERM, &ours, &g_console_term);
  g_armed = 1;
}

void disarm_rescue() {
  if (g_armed != 0) {
    ::sigaction(SIGHUP, &g_console_hup, nullptr);
    ::sigaction(SIGTERM, &g_console_term, nullptr);
    g_armed = 0;
  }
  dos::set_hangup_handler(nullptr);
}

int read_key_waiting() {
  WaitScope wait;
  return dos::read_key();
}

std::string read_line_waiting() {
  WaitScope wait;
  return dos::read_line();
}

bool write_rescue_copy() {
  if (g_rescue_path[0] == '\0' || state.first_line == nullptr) return false;
  int fd = ::open(g_rescue_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  static char buffer[1 << 16];
  std::size_t used = 0;
  bool ok = true;
  for (const line_record* line = state.first_line; ok && line != nullptr; line = line->next) {
    if (used + kLineCapacity + 2 > sizeof buffer) {
      ok = dos::write_all(fd, buffer, used);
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
  if (ok) ok = dos::write_all(fd, buffer, used);
  if (ok) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace editor
