#include "rescue.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console.h"
#include "dos_path.h"
#include "line_list.h"

namespace editor {

namespace {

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

void on_hangup(int /*signal*/) {
  if (state.modified) write_rescue_copy();
}

}  // namespace

std::string rescue_path_for(const std::string& file_name) {
  dos::HostPath host = dos::to_host_path(file_name);
  return (host.error == 0 && !host.path.empty() ? host.path : file_name) + ".save";
}

void arm_rescue(const std::string& rescue_path) {
  std::size_t n = std::min(rescue_path.size(), sizeof g_rescue_path - 1);
  std::memcpy(g_rescue_path, rescue_path.data(), n);
  g_rescue_path[n] = '\0';
  dos::set_hangup_handler(on_hangup);
}

void disarm_rescue() {
  dos::set_hangup_handler(nullptr);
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

}  // namespace editor
