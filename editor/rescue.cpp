#include "rescue.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "console.h"
#include "dos_file.h"
#include "dos_path.h"
#include "file_io.h"
#include "file_ops.h"
#include "line_list.h"
#include "signals.h"

namespace editor {

namespace {

// NAME.save, and the stem that NAME.save.1, NAME.save.2, ... are made of in the
// signal handler (no allocation there): the numbers go behind it in place.
constexpr int kLastRescueNumber = 999;
char g_rescue_path[4096 + 8];
char g_numbered_path[4096 + 16];
std::size_t g_numbered_stem = 0;
volatile std::sig_atomic_t g_waiting = 0;  // in a key wait: the document is consistent
volatile std::sig_atomic_t g_written = 0;  // the copy has been written
volatile std::sig_atomic_t g_armed = 0;

void write_once() {
  if (state.modified && g_written == 0 && write_rescue_copy()) g_written = 1;
}

// Called by the console, outside signal context, at the key wait after the signal.
void on_hangup(int /*signal*/) {
  write_once();
}

// The save stage of an end request (signals.h), in the signal handler: when the
// signal finds the editor waiting for a key, the copy is written right there.
void save_at_end(int /*signal*/) {
  const int saved_errno = errno;
  if (g_waiting != 0) write_once();
  errno = saved_errno;
}

// The rescue copy's file, new: NAME.save, or where that is taken NAME.save.1,
// NAME.save.2, ... Nothing is allocated: it runs in the signal handler.
int open_rescue_file() {
  int fd = dos::create_exclusive_fd(g_rescue_path, 0600);
  for (int number = 1; fd < 0 && errno == EEXIST && number <= kLastRescueNumber; ++number) {
    char* p = g_numbered_path + g_numbered_stem;
    *p++ = '.';
    char digits[4];
    int count = 0;
    for (int v = number; v > 0; v /= 10) digits[count++] = static_cast<char>('0' + v % 10);
    while (count > 0) *p++ = digits[--count];
    *p = '\0';
    fd = dos::create_exclusive_fd(g_numbered_path, 0600);
  }
  return fd;
}

// Marks a wait for keys.
struct WaitScope {
  WaitScope() { g_waiting = 1; }
  ~WaitScope() { g_waiting = 0; }
};

}  // namespace

std::string rescue_path_for(const std::string& file_name) {
  dos::HostPath host = dos::to_host_path(file_name);
  // A name at the file system's limit of 255 bytes leaves no room for ".save": its end
  // gives way, so the copy can still be written.
  return with_suffix(host.error == 0 && !host.path.empty() ? host.path : file_name, ".save");
}

void arm_rescue(const std::string& rescue_path) {
  std::size_t n = std::min(rescue_path.size(), sizeof g_rescue_path - 1);
  std::memcpy(g_rescue_path, rescue_path.data(), n);
  g_rescue_path[n] = '\0';
  // NAME.save.999 must fit where NAME.save does: the name before ".save" gives way.
  std::string stem = rescue_path;
  std::string ending;
  if (stem.size() >= 5 && stem.compare(stem.size() - 5, 5, ".save") == 0) {
    stem.resize(stem.size() - 5);
    ending = ".save";
  }
  stem = with_suffix(stem, ending + ".999");
  stem.resize(stem.size() - 4);
  g_numbered_stem = std::min(stem.size(), sizeof g_numbered_path - 8);
  std::memcpy(g_numbered_path, stem.data(), g_numbered_stem);
  g_numbered_path[g_numbered_stem] = '\0';
  g_written = 0;
  dos::set_hangup_handler(on_hangup);
  // A session's end may bring SIGTERM and SIGHUP together: the signals module holds the
  // second back until the first has written the copy, so both never write the same
  // file at once.
  dos::signals::add_end_callback(dos::signals::EndStage::kSaveWork, save_at_end);
  g_armed = 1;
}

void disarm_rescue() {
  if (g_armed != 0) {
    dos::signals::remove_end_callback(save_at_end);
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
  int fd = open_rescue_file();
  if (fd < 0) return false;
  static char buffer[1 << 16];
  std::size_t used = 0;
  bool ok = true;
  for (const LineRecord* line = state.first_line; ok && line != nullptr; line = line->next) {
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
