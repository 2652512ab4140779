#include "safe_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "dos_error.h"

namespace dos {
namespace {

ReplaceResult failure(int err, int fallback) {
  return replace_failure(err, fallback);
}

// Follows symbolic links to the file they name, so that the link stays a link and
// its target gets the new contents. A dangling link leads to where it points.
std::string follow_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) return path;
    std::string link(buf.data(), static_cast<std::size_t>(n));
    path = (link.empty() || link[0] == '/') ? link : dir_of(path) + "/" + link;
  }
  return path;
}

// "read-only attribute" on Linux: no write permission, by the mode bits (which also
// hold for root) or for this user.
bool read_only(const std::string& path, const struct stat& st) {
  return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

bool fsync_path(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems cannot flush a directory; that is no failure of ours.
  if (rc != 0 && (err == EINVAL || err == EROFS || err == EBADF)) return true;
  errno = err;
  return rc == 0;
}

void fsync_dir(const std::string& dir) {
  fsync_path(dir, O_RDONLY | O_DIRECTORY);
}

// Flushes `temp` and gives it the mode (and, where allowed, the owner) of the file
// it replaces.
bool prepare_temp(const std::string& temp, const struct stat* old) {
  int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  if (ok && old != nullptr) {
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
      // Only root may give a file away; a user's own file keeps its owner anyway.
    }
    ok = ::fchmod(fd, old->st_mode & 07777) == 0;
  }
  int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

}  // namespace

ReplaceResult replace_file(const std::string& host_target, const std::function<bool(int fd)>& fill,
                           bool allow_in_place) {
  const std::string target = follow_links(host_target);
  const std::string dir = dir_of(target);
  struct stat old;
  bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return ReplaceResult{kAccessDenied, std::strerror(EISDIR)};
  if (exists && read_only(target, old)) return ReplaceResult{kAccessDenied, std::strerror(EACCES)};
  if (!exists && errno != ENOENT) return failure(errno, kPathNotFound);
  const auto in_place = [&]() -> ReplaceResult {
    int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failure(errno, kAccessDenied);
    bool filled = fill(fd);
    ::close(fd);
    if (!filled) return ReplaceResult{kWriteError, "the new contents could not be written"};
    // Only an ordinary file is flushed (opening a pipe again would wait for a writer).
    if (S_ISREG(old.st_mode) && !fsync_path(target, O_RDONLY)) return failure(errno, kWriteError);
    return ReplaceResult{};
  };
  if (exists && !S_ISREG(old.st_mode)) {
    // A device or a pipe is written to, as DOS writes to NUL or PRN; a rename would put
    // an ordinary file in the place of the node.
    if (allow_in_place) return in_place();
    return ReplaceResult{kAccessDenied, "not an ordinary file"};
  }

  // The temporary's name must fit where the target's does: a long name is shortened.
  std::string templ = dir + "/." + base_of(target).substr(0, 200) + ".XXXXXX";
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    // The directory takes no new file, but the file itself may be rewritten.
    if (allow_in_place && exists && (err == EACCES || err == EPERM || err == EROFS)) {
      return in_place();
    }
    if (err == ENOENT) return ReplaceResult{kPathNotFound, std::strerror(err)};
    return failure(err, kAccessDenied);
  }
  const std::string temp = name.data();

  bool filled = false;
  try {
    filled = fill(fd);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  ::close(fd);
  if (!filled) {
    ::unlink(temp.c_str());
    return ReplaceResult{kWriteError, "the new contents could not be written"};
  }
  struct stat fresh;
  if (!exists) {
    // A new file gets the mode a newly created file would have.
    fresh = {};
    fresh.st_uid = ::geteuid();
    fresh.st_gid = ::getegid();
    fresh.st_mode = creation_mode();
  }
  if (!prepare_temp(temp, exists ? &old : &fresh)) {
    int err = errno;
    ::unlink(temp.c_str());
    return failure(err, kWriteError);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    // A sticky directory (/tmp) lets no one replace another user's file, though the
    // file itself may be writable for us.
    if (allow_in_place && exists && (err == EACCES || err == EPERM)) return in_place();
    return failure(err, kAccessDenied);
  }
  fsync_dir(dir);
  return ReplaceResult{};
}

ReplaceResult commit_replacement(const std::string& host_temp, const std::string& host_target) {
  const std::string target = follow_links(host_target);
  struct stat old;
  bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return ReplaceResult{kAccessDenied, std::strerror(EISDIR)};
  if (exists && read_only(target, old)) return ReplaceResult{kAccessDenied, std::strerror(EACCES)};
  struct stat temp_st;
  if (::stat(host_temp.c_str(), &temp_st) != 0) {
    int err = errno;
    return ReplaceResult{err == ENOENT ? kFileNotFound : dos_code_from_errno(err, kAccessDenied),
                         std::strerror(err)};
  }
  if (!prepare_temp(host_temp, exists ? &old : nullptr)) return failure(errno, kWriteError);
  if (::rename(host_temp.c_str(), target.c_str()) != 0) return failure(errno, kAccessDenied);
  fsync_dir(dir_of(target));
  if (dir_of(host_temp) != dir_of(target)) fsync_dir(dir_of(host_temp));
  return ReplaceResult{};
}

}  // namespace dos
