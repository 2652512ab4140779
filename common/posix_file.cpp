#include "posix_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace dos {
namespace {

constexpr long kProcMagic = 0x9fa0;  // PROC_SUPER_MAGIC

int g_protected_override = -1;

// The kernel's rule: in a directory that is sticky and writable by others, a link is
// followed only by its owner, or when the directory's owner owns it too.
bool may_follow(const std::string& link, const struct stat& link_st) {
  if (!protected_symlinks()) return true;
  struct stat dir;
  if (::stat(dir_of(link).c_str(), &dir) != 0) return false;
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  if (!shared) return true;
  return link_st.st_uid == ::geteuid() || link_st.st_uid == dir.st_uid;
}

// A link in a descriptor directory of /proc ("/proc/PID/fd/N", reached as /dev/fd/N
// too): its contents are no path to walk, opening it opens the descriptor's file.
bool is_descriptor_link(const std::string& link) {
  const std::string dir = dir_of(link);
  if (base_of(dir) != "fd") return false;
  struct statfs fs;
  return ::statfs(dir.c_str(), &fs) == 0 && fs.f_type == kProcMagic;
}

// Walks the links at the last component of `host_path` as open(2) would for this
// user. Stops at a descriptor link of /proc when `descriptor` is given (set to it).
int walk_links(const std::string& host_path, std::string* target, std::string* descriptor) {
  std::string path = host_path;
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      // A descriptor that is not open: nothing is there to write through, and the
      // name is no place for a new file either.
      if (errno == ENOENT && descriptor != nullptr && is_descriptor_link(path)) {
        return EBADF;
      }
      if (errno == ENOENT) break;  // a dangling link (or no file): where it points
      return errno;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (hops == 40) return ELOOP;
    if (!may_follow(path, st)) return EACCES;
    if (descriptor != nullptr && is_descriptor_link(path)) {
      *descriptor = path;
      break;
    }
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) return errno;
    const std::string link(buf.data(), static_cast<std::size_t>(n));
    if (link.empty()) return ENOENT;
    path = link[0] == '/' ? link : dir_of(path) + "/" + link;
  }
  if (target != nullptr) *target = path;
  return 0;
}

}  // namespace

int open_retrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

namespace {

// Hands `size` bytes to `put` (a write at the next offset) until all went, going on
// after an interrupted call; a call that takes nothing is a full disk. Nothing is
// allocated: the rescue copy writes from a signal handler.
template <typename Put>
bool put_all(const char* data, std::size_t size, Put put) {
  off_t done = 0;
  while (size > 0) {
    const ssize_t n = put(data, size, done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    done += n;
  }
  return true;
}

}  // namespace

bool write_all(int fd, const char* data, std::size_t size) {
  return put_all(data, size,
                 [fd](const char* d, std::size_t n, off_t) { return ::write(fd, d, n); });
}

bool write_all(int fd, std::string_view text) {
  return write_all(fd, text.data(), text.size());
}

bool pwrite_all(int fd, const char* data, std::size_t size, off_t at) {
  return put_all(data, size, [fd, at](const char* d, std::size_t n, off_t done) {
    return ::pwrite(fd, d, n, at + done);
  });
}

void ignore_file_size_signal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

mode_t creation_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string dir_of(const std::string& host_path) {
  std::size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

std::string base_of(const std::string& host_path) {
  std::size_t slash = host_path.find_last_of('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

int flush_file(int fd) {
  if (::fsync(fd) == 0) return 0;
  const int err = errno;
  return err == EINVAL || err == EROFS ? 0 : err;
}

int flush_dir(const std::string& host_dir) {
  const int fd = open_retrying(host_dir.c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return errno;
  int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (err == EINVAL || err == EROFS || err == EBADF) err = 0;
  return err;
}

int open_input_fd(const std::string& host_path, int* fd_out) {
  // O_NONBLOCK keeps a FIFO without a writer from holding the open; the type is
  // checked on what was opened, so nothing can be swapped in between. A socket
  // cannot be opened at all (ENXIO).
  const int fd = open_retrying(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) return errno;
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    err = EACCES;
  }
  if (err != 0) {
    ::close(fd);
    return err;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *fd_out = fd;
  return 0;
}

int create_exclusive_fd(const char* host_path, mode_t mode) {
  return open_retrying(host_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, mode);
}

int temp_beside(const std::string& target, int* fd_out, std::string* path_out) {
  // The temporary's name must fit where the target's does: a long name is shortened.
  const std::string templ = dir_of(target) + "/." + base_of(target).substr(0, 200) + ".XXXXXX";
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  *fd_out = fd;
  *path_out = name.data();
  return 0;
}

int unnamed_file_in(const std::string& dir, int* fd_out) {
  const int fd = open_retrying(dir.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd < 0) return errno;
  *fd_out = fd;
  return 0;
}

int name_unnamed_file(int fd, const std::string& path) {
  if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return errno;
  // Without CAP_DAC_READ_SEARCH the file is named through its descriptor link.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

std::string random_name_part() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    static unsigned counter = 0;
    const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter;
    for (std::size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<unsigned char>(seed >> i * 5);
  }
  std::string out;
  for (unsigned char b : bytes) out.push_back(kChars[b % (sizeof kChars - 1)]);
  return out;
}

FileIdentity identity_of(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::uint64_t>(st.st_size);
  id.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return id;
}

bool protected_symlinks() {
  if (g_protected_override >= 0) return g_protected_override != 0;
  const int fd = open_retrying("/proc/sys/fs/protected_symlinks", O_RDONLY, 0);
  if (fd < 0) return true;
  char c = '1';
  const ssize_t n = ::read(fd, &c, 1);
  ::close(fd);
  return n != 1 || c != '0';
}

void set_protected_symlinks_for_tests(int value) {
  g_protected_override = value;
}

int read_link(const std::string& host_path, std::string* contents) {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = ::readlink(host_path.c_str(), buf.data(), buf.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) < buf.size()) {
      contents->assign(buf.data(), static_cast<std::size_t>(n));
      return 0;
    }
    buf.resize(buf.size() * 2);
  }
}

int real_path(const std::string& host_path, std::string* resolved) {
  char* real = ::realpath(host_path.c_str(), nullptr);
  if (real == nullptr) return errno;
  *resolved = real;
  std::free(real);
  return 0;
}

int rename_exclusive(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from, to) != 0) return errno;
  ::unlink(from);
  return 0;
}

int follow_link_as_kernel(const std::string& host_path, std::string* target) {
  return walk_links(host_path, target, nullptr);
}

int find_descriptor_link(const std::string& host_path, std::string* descriptor_link) {
  std::string found;
  const int err = walk_links(host_path, nullptr, &found);
  *descriptor_link = found;
  return err;
}

}  // namespace dos
