#include "rescue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "dos_file.h"
#include "dos_path.h"
#include "file_io.h"
#include "file_ops.h"
#include "line_list.h"
#include "posix_file.h"
#include "signals.h"

namespace editor {

namespace {

// NAME.save, and the stem that NAME.save.1, NAME.save.2, ... are made of in the
// signal handler (no allocation there): the numbers go behind it in place. A copy that
// could not be written whole becomes NAME.save.partial (NAME.save.N.partial).
constexpr int kLastRescueNumber = 999;
constexpr char kPartial[] = ".partial";
char g_rescue_path[4096 + 8];
char g_numbered_path[4096 + 32];
char g_partial_path[4096 + 32];
std::size_t g_numbered_stem = 0;
volatile std::sig_atomic_t g_waiting = 0;    // in a key wait: the document is consistent
volatile std::sig_atomic_t g_attempted = 0;  // the copy has been tried (once is all)
volatile std::sig_atomic_t g_written = 0;    // the copy has been written
volatile std::sig_atomic_t g_armed = 0;

// The one attempt at the copy: a second one, after a first that found no room, would
// only leave another cut or empty file.
void write_once() {
  if (!state.modified || g_attempted != 0) return;
  g_attempted = 1;
  if (write_rescue_copy()) g_written = 1;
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

// Copies `text` to `out` and returns the end (the caller leaves room).
char* append(char* out, const char* text) {
  while (*text != '\0') *out++ = *text++;
  *out = '\0';
  return out;
}

// NAME.save.N in `out` (the stem of g_numbered_path, a dot and the number).
char* numbered_name(char* out, int number) {
  if (out != g_numbered_path) std::memcpy(out, g_numbered_path, g_numbered_stem);
  char* p = out + g_numbered_stem;
  *p++ = '.';
  char digits[4];
  int count = 0;
  for (int v = number; v > 0; v /= 10) digits[count++] = static_cast<char>('0' + v % 10);
  while (count > 0) *p++ = digits[--count];
  *p = '\0';
  return p;
}

// The rescue copy's file, new: NAME.save, or where that is taken NAME.save.1,
// NAME.save.2, ... A name is passed over only when it is taken; any other failure ends
// the search, so no empty file is left behind. `path` gets the name used. Nothing is
// allocated: it runs in the signal handler.
int open_rescue_file(const char** path) {
  *path = g_rescue_path;
  int fd = dos::create_exclusive_fd(g_rescue_path, 0600);
  for (int n = 1; fd < 0 && errno == EEXIST && n <= kLastRescueNumber; ++n) {
    numbered_name(g_numbered_path, n);
    *path = g_numbered_path;
    fd = dos::create_exclusive_fd(g_numbered_path, 0600);
  }
  return fd;
}

// A copy cut short (a full disk, a size limit) is kept under a name that says so:
// `path`.partial, or where that is taken NAME.save.N.partial; an empty one goes. Where
// no such name can be had, the cut copy stays where it is.
void keep_as_partial(int fd, const char* path) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size == 0) {
    ::unlink(path);
    return;
  }
  append(append(g_partial_path, path), kPartial);
  int err = dos::rename_exclusive(path, g_partial_path);
  for (int n = 1; (err == EEXIST || err == ENAMETOOLONG) && n <= kLastRescueNumber; ++n) {
    append(numbered_name(g_partial_path, n), kPartial);
    if (std::strcmp(g_partial_path, path) == 0) continue;
    err = dos::rename_exclusive(path, g_partial_path);
  }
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
  // NAME.save.999.partial must fit where NAME.save does: the name before ".save" gives
  // way.
  std::string stem = rescue_path;
  std::string ending;
  if (stem.size() >= 5 && stem.compare(stem.size() - 5, 5, ".save") == 0) {
    stem.resize(stem.size() - 5);
    ending = ".save";
  }
  const std::string longest = std::string(".999") + kPartial;
  stem = with_suffix(stem, ending + longest);
  stem.resize(stem.size() - longest.size());
  g_numbered_stem = std::min(stem.size(), sizeof g_numbered_path - 16);
  std::memcpy(g_numbered_path, stem.data(), g_numbered_stem);
  g_numbered_path[g_numbered_stem] = '\0';
  g_written = 0;
  g_attempted = 0;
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
  const char* path = nullptr;
  int fd = open_rescue_file(&path);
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
  if (!ok) keep_as_partial(fd, path);
  if (::close(fd) != 0 && ok) {
    ok = false;
    keep_as_partial(-1, path);
  }
  return ok;
}

}  // namespace editor
