#include "posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace dos {
namespace {

int g_protected_override = -1;

std::string directory_part(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The kernel's rule: in a directory that is sticky and writable by others, a link is
// followed only by its owner, or when the directory's owner owns it too.
bool may_follow(const std::string& link, const struct stat& link_st) {
  if (!protected_symlinks()) return true;
  struct stat dir;
  if (::stat(directory_part(link).c_str(), &dir) != 0) return false;
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  if (!shared) return true;
  return link_st.st_uid == ::geteuid() || link_st.st_uid == dir.st_uid;
}

}  // namespace

bool protected_symlinks() {
  if (g_protected_override >= 0) return g_protected_override != 0;
  const int fd = ::open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char c = '1';
  const ssize_t n = ::read(fd, &c, 1);
  ::close(fd);
  return n != 1 || c != '0';
}

void set_protected_symlinks_for_tests(int value) {
  g_protected_override = value;
}

int follow_link_as_kernel(const std::string& host_path, std::string* target) {
  std::string path = host_path;
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT && hops > 0) break;  // a dangling link: where it points
      if (errno == ENOENT) break;
      return errno;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (hops == 40) return ELOOP;
    if (!may_follow(path, st)) return EACCES;
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) return errno;
    const std::string link(buf.data(), static_cast<std::size_t>(n));
    if (link.empty()) return ENOENT;
    path = link[0] == '/' ? link : directory_part(path) + "/" + link;
  }
  *target = path;
  return 0;
}

}  // namespace dos
