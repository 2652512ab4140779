#include "safe_replace.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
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

// A file system that cannot flush a file or a directory is no failure of ours.
bool flushed(int fd) {
  if (::fsync(fd) == 0) return true;
  return errno == EINVAL || errno == EROFS;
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

// A new, empty file of our own beside `target` (exclusive, mode 0600); -1 with errno
// set when the directory takes none.
int temp_beside(const std::string& target, std::string* path_out) {
  // The temporary's name must fit where the target's does: a long name is shortened.
  std::string templ = dir_of(target) + "/." + base_of(target).substr(0, 200) + ".XXXXXX";
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) *path_out = name.data();
  return fd;
}

// Copies the first `limit` bytes of `from` (all of it for -1) to the start of `to`;
// the count copied goes to `copied`. False with errno set on a failure, also when
// `from` ends before `limit`.
bool copy_bytes(int from, int to, off_t limit, off_t* copied = nullptr) {
  std::vector<char> buffer(64 * 1024);
  off_t done = 0;
  while (limit < 0 || done < limit) {
    std::size_t want = buffer.size();
    if (limit >= 0 && static_cast<off_t>(want) > limit - done) {
      want = static_cast<std::size_t>(limit - done);
    }
    ssize_t n = ::pread(from, buffer.data(), want, done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      if (limit < 0) break;
      errno = EIO;
      return false;
    }
    if (!pwrite_all(to, buffer.data(), static_cast<std::size_t>(n), done)) return false;
    done += n;
  }
  if (copied != nullptr) *copied = done;
  return true;
}

// Makes room for `size` bytes in the open file `fd` of `old_size` bytes before any of
// it is overwritten, so that a full disk or a file-size limit stops the save while the
// file still holds its old bytes. Returns 0 or the errno of the failure; the file is
// then cut back to its old length.
int reserve(int fd, off_t old_size, off_t size) {
  if (size == 0) return 0;
  int err = ::posix_fallocate(fd, 0, size);
  if (err == EOPNOTSUPP || err == EINVAL || err == ENOSYS) {
    // No reservation on this file system: at least a size limit is seen beforehand.
    struct rlimit limit {};
    err = 0;
    if (size > old_size && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
        limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(size) > limit.rlim_cur) {
      err = EFBIG;
    }
  }
  if (err != 0) {
    struct stat now;
    if (::fstat(fd, &now) == 0 && now.st_size > old_size) {
      [[maybe_unused]] int rc = ::ftruncate(fd, old_size);
    }
  }
  return err;
}

// Rewrites the ordinary file `target` with the first `size` bytes of `source` in
// place, so that it keeps its inode: other hard links see the new text, owner, group
// and mode stay. The old text is first copied to a temporary beside the file (flushed),
// which goes only once the new text is on the disk, so a kill in between leaves the
// old text on the disk; where the directory takes no new file it is held in memory, to
// be put back after a failed write. Then the room is reserved, the new text written
// from the start, the file cut to its length and flushed. A failure before the first
// byte is written (the copy, the reservation) leaves the file byte for byte as it was.
ReplaceResult rewrite_in_place(const std::string& target, int source, off_t size) {
  // O_NONBLOCK: a FIFO put in the file's place is never waited on.
  int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failure(errno, kAccessDenied);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReplaceResult{kAccessDenied, "not an ordinary file"};
  }
  std::string copy_path;
  int keep = temp_beside(target, &copy_path);
  if (keep < 0) {
    const int err = errno;
    if (err != EACCES && err != EPERM && err != EROFS) {
      ::close(fd);
      return failure(err, kWriteError);
    }
    // Without the memory copy the save goes on; only a failed write cannot be undone.
    keep = ::memfd_create("old text", MFD_CLOEXEC);
  }
  const auto drop_copy = [&] {
    if (keep >= 0) ::close(keep);
    if (!copy_path.empty()) ::unlink(copy_path.c_str());
    keep = -1;
  };
  off_t old_size = st.st_size;
  if (keep >= 0) {
    if (!copy_bytes(fd, keep, -1, &old_size) || (!copy_path.empty() && !flushed(keep))) {
      const int err = errno;
      drop_copy();
      ::close(fd);
      return failure(err, kWriteError);
    }
    if (!copy_path.empty()) flush_dir(dir_of(target));
  }
  if (const int err = reserve(fd, old_size, size); err != 0) {
    drop_copy();
    ::close(fd);
    return failure(err, kWriteError);
  }
  bool ok = copy_bytes(source, fd, size) && ::ftruncate(fd, size) == 0 && flushed(fd);
  if (!ok) {
    const int err = errno;
    const bool restored = keep >= 0 && copy_bytes(keep, fd, old_size) &&
                          ::ftruncate(fd, old_size) == 0 && flushed(fd);
    ::close(fd);
    ReplaceResult result = failure(err, kWriteError);
    if (restored) {
      drop_copy();
    } else if (!copy_path.empty()) {
      // The copy is the only whole old text now: it stays, and the message names it.
      ::close(keep);
      result.reason += ", old text in " + base_of(copy_path);
    } else if (keep >= 0) {
      ::close(keep);
    }
    return result;
  }
  // Flushed already: what close might still report cannot take the new text back.
  ::close(fd);
  drop_copy();
  if (!copy_path.empty()) flush_dir(dir_of(target));
  return ReplaceResult{};
}

// Runs `fill` on `fd`, taking `fd` and the file `path` ("" for none) away when it
// ends the program.
bool run_fill(const std::function<bool(int fd)>& fill, int fd, const std::string& path) {
  try {
    return fill(fd);
  } catch (...) {
    ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
    throw;
  }
}

// The new contents made in memory, then written in place.
ReplaceResult in_place_from_fill(const std::string& target,
                                 const std::function<bool(int fd)>& fill) {
  int mem = ::memfd_create("new text", MFD_CLOEXEC);
  if (mem < 0) return failure(errno, kWriteError);
  if (!run_fill(fill, mem, "")) {
    ::close(mem);
    return ReplaceResult{kWriteError, "the new contents could not be written"};
  }
  const off_t size = ::lseek(mem, 0, SEEK_END);
  ReplaceResult result =
      size < 0 ? failure(errno, kWriteError) : rewrite_in_place(target, mem, size);
  ::close(mem);
  return result;
}

// A character device (NUL) is written to as DOS writes to it; it is never replaced.
ReplaceResult write_device(const std::string& target, const std::function<bool(int fd)>& fill) {
  int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failure(errno, kAccessDenied);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    ::close(fd);
    return ReplaceResult{kAccessDenied, "not an ordinary file"};
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  const bool filled = run_fill(fill, fd, "");
  ::close(fd);
  if (!filled) return ReplaceResult{kWriteError, "the new contents could not be written"};
  return ReplaceResult{};
}

}  // namespace

ReplaceResult replace_file(const std::string& host_target, const std::function<bool(int fd)>& fill,
                           bool allow_in_place) {
  const std::string target = follow_links(host_target);
  const std::string dir = dir_of(target);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return failure(errno, kPathNotFound);
  if (exists) {
    if (S_ISDIR(old.st_mode)) return ReplaceResult{kAccessDenied, std::strerror(EISDIR)};
    if (S_ISCHR(old.st_mode) && allow_in_place) return write_device(target, fill);
    // A FIFO or socket is refused at once, never waited on; a block device is no text.
    if (!S_ISREG(old.st_mode)) return ReplaceResult{kAccessDenied, "not an ordinary file"};
    if (is_read_only_path(target, old)) return ReplaceResult{kAccessDenied, std::strerror(EACCES)};
    // Another name shares the file: a new file in this name's place would part them.
    if (allow_in_place && old.st_nlink > 1) return in_place_from_fill(target, fill);
  }

  std::string temp;
  int fd = temp_beside(target, &temp);
  if (fd < 0) {
    int err = errno;
    // The directory takes no new file, but the file itself may be rewritten.
    if (allow_in_place && exists && (err == EACCES || err == EPERM || err == EROFS)) {
      return in_place_from_fill(target, fill);
    }
    if (err == ENOENT) return ReplaceResult{kPathNotFound, std::strerror(err)};
    return failure(err, kAccessDenied);
  }
  const auto abandon = [&](ReplaceResult result) {
    ::close(fd);
    ::unlink(temp.c_str());
    return result;
  };
  if (!run_fill(fill, fd, temp)) {
    return abandon(ReplaceResult{kWriteError, "the new contents could not be written"});
  }
  // A new file gets the mode a newly created file would have; a replaced one the old
  // file's mode, owner and group (the owner only where this user may give it away).
  mode_t mode = creation_mode();
  if (exists) {
    mode = old.st_mode & 07777;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // A group of this user's may still be had; the check below sees what was.
      [[maybe_unused]] int rc = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
  }
  if (::fchmod(fd, mode) != 0 || !flushed(fd)) return abandon(failure(errno, kWriteError));
  const auto in_place_from_temp = [&] {
    const off_t size = ::lseek(fd, 0, SEEK_END);
    return abandon(size < 0 ? failure(errno, kWriteError) : rewrite_in_place(target, fd, size));
  };
  if (allow_in_place && exists) {
    // A new file of this user's would hand the file to another owner or group (a
    // group-shared file, or a directory whose group new files get): rewrite it instead.
    struct stat fresh;
    if (::fstat(fd, &fresh) == 0 && (fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid)) {
      return in_place_from_temp();
    }
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    // A sticky directory (/tmp) lets no one replace another user's file, though the
    // file itself may be writable for us.
    if (allow_in_place && exists && (err == EACCES || err == EPERM)) return in_place_from_temp();
    return abandon(failure(err, kAccessDenied));
  }
  ::close(fd);
  fsync_dir(dir);
  return ReplaceResult{};
}

ReplaceResult commit_replacement(const std::string& host_temp, const std::string& host_target) {
  const std::string target = follow_links(host_target);
  struct stat old;
  bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return ReplaceResult{kAccessDenied, std::strerror(EISDIR)};
  if (exists && is_read_only_path(target, old))
    return ReplaceResult{kAccessDenied, std::strerror(EACCES)};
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
