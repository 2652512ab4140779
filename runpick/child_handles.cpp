#include "child_handles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace runpick {
namespace {

// What settle_standard_handles found.
struct InheritedHandles {
  bool settled = false;
  std::vector<int> numbers;  // sorted
};
InheritedHandles inherited;

// Without /proc the numbers up to this one are tried.
constexpr int kProbedHandles = 1024;

std::vector<int> open_handles() {
  std::vector<int> fds;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(dir);
    while (dirent* e = ::readdir(dir)) {
      char* end = nullptr;
      const long fd = std::strtol(e->d_name, &end, 10);
      if (end == e->d_name || *end != '\0' || fd == own) continue;
      fds.push_back(static_cast<int>(fd));
    }
    ::closedir(dir);
  } else {
    for (int fd = 0; fd < kProbedHandles; ++fd) {
      if (::fcntl(fd, F_GETFD) != -1) fds.push_back(fd);
    }
  }
  std::sort(fds.begin(), fds.end());
  return fds;
}

}  // namespace

void settle_standard_handles() {
  // open gives the lowest free number: each call fills the lowest closed one of 0 to
  // 2, until one lands above them.
  for (;;) {
    const int fd = ::open("/dev/null", O_RDWR);
    if (fd < 0) break;
    if (fd > STDERR_FILENO) {
      ::close(fd);
      break;
    }
  }
  inherited.numbers = open_handles();
  inherited.settled = true;
}

void keep_own_handles_from_child() {
  if (!inherited.settled) return;
  for (int fd : open_handles()) {
    if (fd <= STDERR_FILENO ||
        std::binary_search(inherited.numbers.begin(), inherited.numbers.end(), fd))
      continue;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags != -1 && (flags & FD_CLOEXEC) == 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

}  // namespace runpick
