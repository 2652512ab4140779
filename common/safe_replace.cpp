#include "safe_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "dos_error.h"

namespace dos {
namespace {

constexpr const char kCopyMark[] = ".old-";
constexpr std::size_t kCopyRandom = 6;

ReplaceResult failure(int err, int fallback) {
  return replace_failure(err, fallback);
}

// The part of a file's name that its copies and temporaries start with: the name,
// shortened so that what is added still fits where the name does.
std::string name_stem(const std::string& target) {
  return base_of(target).substr(0, 200);
}

// Copies the first `limit` bytes of `from` (all of it for -1) to the start of `to`;
// the count copied goes to `copied`. False with errno set on a failure, also when
// `from` ends before `limit`.
bool copy_bytes(int from, int to, off_t limit, off_t* copied = nullptr) {
  std::vector<char> buffer(256 * 1024);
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

bool flushed(int fd) {
  const int err = flush_file(fd);
  errno = err;
  return err == 0;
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

// The old bytes of the file being rewritten, kept until the new ones are flushed.
struct OldCopy {
  int fd = -1;
  std::string path;  // its visible name; empty for a copy in memory

  // Gives the flushed unnamed copy a free visible name beside `target`.
  int name(const std::string& target) {
    const std::string base = dir_of(target) + "/" + name_stem(target) + kCopyMark;
    for (int tries = 0; tries < 100; ++tries) {
      const std::string candidate = base + random_name_part();
      const int err = name_unnamed_file(fd, candidate);
      if (err == 0) {
        path = candidate;
        return 0;
      }
      if (err != EEXIST) return err;
    }
    return EEXIST;
  }

  // Moves a flushed hidden copy to a free visible name (no O_TMPFILE here).
  int move_to_visible(const std::string& hidden, const std::string& target) {
    const std::string base = dir_of(target) + "/" + name_stem(target) + kCopyMark;
    for (int tries = 0; tries < 100; ++tries) {
      const std::string candidate = base + random_name_part();
      if (::link(hidden.c_str(), candidate.c_str()) == 0) {
        ::unlink(hidden.c_str());
        path = candidate;
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  void drop() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!path.empty()) ::unlink(path.c_str());
    path.clear();
  }
};

// Makes the whole copy of the open file `from` beside `target`: 0, or the errno.
// Where the directory takes no new file the copy is made in memory.
int make_copy(const std::string& target, int from, off_t* old_size, OldCopy* copy) {
  const std::string dir = dir_of(target);
  int fd = -1;
  std::string hidden;
  int err = unnamed_file_in(dir, &fd);
  if (err == EOPNOTSUPP || err == EISDIR || err == EINVAL) {
    // No unnamed files here: the copy is made under a hidden name and shown only once
    // it is whole.
    err = temp_beside(target, &fd, &hidden);
  }
  if (err == EACCES || err == EPERM || err == EROFS) {
    // Without the memory copy the save goes on; only a failed write cannot be undone.
    copy->fd = ::memfd_create("old text", MFD_CLOEXEC);
    if (copy->fd >= 0 && !copy_bytes(from, copy->fd, -1, old_size)) {
      ::close(copy->fd);
      copy->fd = -1;
    }
    return 0;
  }
  if (err != 0) return err;
  copy->fd = fd;
  if (!copy_bytes(from, fd, -1, old_size) || !flushed(fd)) {
    err = errno;
    if (!hidden.empty()) ::unlink(hidden.c_str());
    copy->drop();
    return err;
  }
  err = hidden.empty() ? copy->name(target) : copy->move_to_visible(hidden, target);
  if (err != 0) {
    if (!hidden.empty()) ::unlink(hidden.c_str());
    copy->drop();
    return err;
  }
  return flush_dir(dir);
}

// Rewrites the ordinary file `target` with the first `size` bytes of `source` in
// place, so that it keeps its inode: other hard links see the new text, owner, group
// and mode stay. The whole old text is on the disk under a visible name (or, where the
// directory takes no new file, in memory) before the first byte is overwritten, and it
// goes only once the new text is flushed. A failure before the first byte is written
// (the copy, the reservation) leaves the file byte for byte as it was.
ReplaceResult rewrite_in_place(const std::string& target, int source, off_t size) {
  // O_NONBLOCK: a FIFO put in the file's place is never waited on.
  int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failure(errno, kAccessDenied);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReplaceResult{kAccessDenied, "not an ordinary file"};
  }
  OldCopy copy;
  off_t old_size = st.st_size;
  if (const int err = make_copy(target, fd, &old_size, &copy); err != 0) {
    ::close(fd);
    return failure(err, kWriteError);
  }
  if (const int err = reserve(fd, old_size, size); err != 0) {
    copy.drop();
    ::close(fd);
    flush_dir(dir_of(target));
    return failure(err, kWriteError);
  }
  const bool ok = copy_bytes(source, fd, size) && ::ftruncate(fd, size) == 0 && flushed(fd);
  if (!ok) {
    const int err = errno;
    const bool restored = copy.fd >= 0 && copy_bytes(copy.fd, fd, old_size) &&
                          ::ftruncate(fd, old_size) == 0 && flushed(fd);
    ::close(fd);
    ReplaceResult result = failure(err, kWriteError);
    if (restored) {
      copy.drop();
    } else if (!copy.path.empty()) {
      // The copy is the only whole old text now: it stays, and the message names it.
      ::close(copy.fd);
      result.reason += ", old text in " + base_of(copy.path);
    } else if (copy.fd >= 0) {
      ::close(copy.fd);
    }
    return result;
  }
  // Flushed already: what close might still report cannot take the new text back.
  ::close(fd);
  const bool named = !copy.path.empty();
  copy.drop();
  if (named) flush_dir(dir_of(target));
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
  int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

// The new file, made beside `target`: unnamed where the file system can (a kill
// leaves nothing), else under a hidden name (`*path`).
int new_file_beside(const std::string& target, int* fd, std::string* path) {
  path->clear();
  const int err = unnamed_file_in(dir_of(target), fd);
  if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL) return err;
  return temp_beside(target, fd, path);
}

// Puts the flushed new file `fd` at `target` in one step: a hidden name is given to an
// unnamed file just before the rename. 0 or the errno.
int rename_into_place(int fd, std::string* path, const std::string& target) {
  if (path->empty()) {
    const std::string base = dir_of(target) + "/." + name_stem(target) + ".";
    int err = EEXIST;
    for (int tries = 0; tries < 100 && err == EEXIST; ++tries) {
      const std::string candidate = base + random_name_part();
      err = name_unnamed_file(fd, candidate);
      if (err == 0) *path = candidate;
    }
    if (err != 0) return err;
  }
  return ::rename(path->c_str(), target.c_str()) == 0 ? 0 : errno;
}

}  // namespace

ReplaceResult replace_file(const std::string& host_target, const std::function<bool(int fd)>& fill,
                           bool allow_in_place, bool follow_link) {
  std::string target = host_target;
  if (follow_link) {
    if (const int err = follow_link_as_kernel(host_target, &target); err != 0) {
      return failure(err, kAccessDenied);
    }
  }
  const std::string dir = dir_of(target);
  struct stat old;
  bool exists = ::lstat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return failure(errno, kPathNotFound);
  // A link not followed is replaced as a name without a file: its target is never
  // looked at, and the new file gets the mode of a new one.
  if (exists && S_ISLNK(old.st_mode)) exists = false;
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
  int fd = -1;
  if (const int err = new_file_beside(target, &fd, &temp); err != 0) {
    // The directory takes no new file, but the file itself may be rewritten.
    if (allow_in_place && exists && (err == EACCES || err == EPERM || err == EROFS)) {
      return in_place_from_fill(target, fill);
    }
    if (err == ENOENT) return ReplaceResult{kPathNotFound, std::strerror(err)};
    return failure(err, kAccessDenied);
  }
  const auto abandon = [&](ReplaceResult result) {
    ::close(fd);
    if (!temp.empty()) ::unlink(temp.c_str());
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
  if (const int err = rename_into_place(fd, &temp, target); err != 0) {
    // A sticky directory (/tmp) lets no one replace another user's file, though the
    // file itself may be writable for us.
    if (allow_in_place && exists && (err == EACCES || err == EPERM)) return in_place_from_temp();
    return abandon(failure(err, kAccessDenied));
  }
  ::close(fd);
  flush_dir(dir);
  return ReplaceResult{};
}

std::vector<std::string> leftover_copies(const std::string& host_target) {
  std::vector<std::string> found;
  // A save through a link rewrites the file the link names: its copies lie beside it.
  std::string target = host_target;
  if (std::string followed; follow_link_as_kernel(host_target, &followed) == 0) target = followed;
  const std::string dir = dir_of(target);
  const std::string prefix = name_stem(target) + kCopyMark;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return found;
  while (const struct dirent* entry = ::readdir(d)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + kCopyRandom || name.compare(0, prefix.size(), prefix) != 0) {
      continue;
    }
    const std::string path = dir + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.push_back(path);
  }
  ::closedir(d);
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace dos
