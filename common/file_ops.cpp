#include "file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "dos_error.h"
#include "dos_path.h"

namespace dos {
namespace {

int not_found(const std::string& host_path) {
  return not_found_code(host_path);
}

FileResult open_failure(int err, const std::string& host_path) {
  FileResult r;
  r.err_no = err;
  // ENOENT alone does not say whether the file or a directory before it is missing, so the path
  // itself is looked at to choose the code.
  r.error = err == ENOENT ? not_found(host_path) : dos_code_from_errno(err, kAccessDenied);
  return r;
}

}  // namespace

bool is_read_only(const struct stat& st) {
  // 0222 covers the write bits of owner, group and others: 0444 is read-only, 0644 is not, since
  // 0200 remains.
  return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

bool is_read_only_path(const std::string& host_path) {
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0) return false;
  return is_read_only_path(host_path, st);
}

bool is_read_only_path(const std::string& host_path, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return false;
  // The mode bits are tested apart from access(), because access() grants root writing even to a
  // 0444 file.
  return is_read_only(st) || ::access(host_path.c_str(), W_OK) != 0;
}

FileResult open_input(const std::string& host_path) {
  int fd = -1;
  const int err = open_input_fd(host_path, &fd);
  if (err == 0) return FileResult{fd, 0, 0};
  // A FIFO, a socket (ENXIO) and a directory are no input: refused like a locked file.
  if (err == ENXIO || err == EISDIR) return FileResult{-1, kAccessDenied, err};
  return open_failure(err, host_path);
}

FileResult create_exclusive(const std::string& host_path, mode_t mode) {
  int fd = create_exclusive_fd(host_path.c_str(), mode);
  if (fd < 0) {
    int err = errno;
    // O_EXCL fails on a link as on a file; both errno values are reported as EEXIST, so callers
    // see one reason for a taken name.
    if (err == EEXIST || err == ELOOP) return FileResult{-1, kAccessDenied, EEXIST};
    return open_failure(err, host_path);
  }
  return FileResult{fd, 0, 0};
}

OutputKind output_kind(const std::string& host_path, struct stat* st_out) {
  struct stat st;
  if (::lstat(host_path.c_str(), &st) != 0) {
    if (errno == ENOENT && not_found(host_path) == kFileNotFound) return OutputKind::kMissing;
    return OutputKind::kNoPath;
  }
  // `st_out` is filled only when lstat succeeded; for kMissing and kNoPath the caller's struct
  // stays as it was.
  if (st_out != nullptr) *st_out = st;
  if (S_ISLNK(st.st_mode)) return OutputKind::kLink;
  if (S_ISREG(st.st_mode)) return OutputKind::kFile;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return OutputKind::kDevice;
  return OutputKind::kRefused;
}

ReplaceResult replace_failure(int err, int fallback) {
  return ReplaceResult{dos_code_from_errno(err, fallback), std::strerror(err)};
}

Replacement::~Replacement() {
  abandon();
}

// May be called repeatedly: the descriptor becomes -1 and the name empty, so a second call does
// nothing. close and unlink can change errno, so callers save it first.
void Replacement::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

// Opens what a name leads to for writing it through: never created, never waited on
// (a FIFO without a reader is ENXIO). Only a character device, a pipe or socket that
// is open already, or an ordinary file reached through a descriptor link is taken.
ReplaceResult Replacement::open_through(const std::string& path, bool descriptor) {
  const int fd = open_retrying(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) return replace_failure(errno, kAccessDenied);
  struct stat st;
  bool taken = false;
  if (::fstat(fd, &st) == 0) {
    taken = S_ISCHR(st.st_mode) ||
            (descriptor && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)));
  }
  // The shell's `>`: an ordinary file behind a descriptor gets the new text only.
  if (taken && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
    const int err = errno;
    ::close(fd);
    return replace_failure(err, kAccessDenied);
  }
  if (!taken) {
    ::close(fd);
    return ReplaceResult{kAccessDenied, "not an ordinary file"};
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  through_ = true;
  return ReplaceResult{};
}

ReplaceResult Replacement::begin(const std::string& host_target, const ReplaceOptions& options) {
  abandon();
  target_ = host_target;
  through_ = false;
  struct stat old {};
  const OutputKind kind = output_kind(host_target, &old);
  if (options.policy == ReplacePolicy::kUserNamed && kind != OutputKind::kFile) {
    // Where the user's name leads, link by link as the kernel follows it: an open
    // descriptor is opened through its own link in /proc, so no link of another user's
    // can be swapped in between; a device is taken only if what opens is one.
    std::string descriptor;
    const int err = find_descriptor_link(host_target, &descriptor);
    if (err == EBADF) return replace_failure(err, kAccessDenied);
    if (err == 0 && !descriptor.empty()) return open_through(descriptor, true);
    std::string target;
    struct stat led {};
    if (follow_link_as_kernel(host_target, &target) == 0 && ::stat(target.c_str(), &led) == 0 &&
        S_ISCHR(led.st_mode)) {
      return open_through(target, false);
    }
  }
  switch (kind) {
    case OutputKind::kNoPath: {
      int err = errno;
      if (err == ENOENT) return ReplaceResult{kPathNotFound, std::strerror(err)};
      return replace_failure(err, kAccessDenied);
    }
    case OutputKind::kRefused:
      return ReplaceResult{kAccessDenied,
                           S_ISDIR(old.st_mode) ? std::strerror(EISDIR) : "not an ordinary file"};
    case OutputKind::kDevice: {
      const bool user_named = options.policy == ReplacePolicy::kUserNamed;
      if (!(options.write_devices || user_named) || !S_ISCHR(old.st_mode)) {
        return ReplaceResult{kAccessDenied, "not an ordinary file"};
      }
      // O_NOFOLLOW: a link swapped in since the look is not followed.
      const int fd = open_retrying(host_target.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY, 0);
      if (fd < 0) return replace_failure(errno, kAccessDenied);
      struct stat now;
      if (::fstat(fd, &now) != 0 || !S_ISCHR(now.st_mode)) {
        ::close(fd);
        return ReplaceResult{kAccessDenied, "not an ordinary file"};
      }
      fd_ = fd;
      through_ = true;
      return ReplaceResult{};
    }
    case OutputKind::kFile:
      if (is_read_only_path(host_target, old)) {
        return ReplaceResult{kAccessDenied, std::strerror(EACCES)};
      }
      break;
    case OutputKind::kMissing:
    case OutputKind::kLink:
      break;
  }

  int fd = -1;
  if (const int err = temp_beside(host_target, &fd, &temp_); err != 0) {
    if (err == ENOENT) return ReplaceResult{kPathNotFound, std::strerror(err)};
    return replace_failure(err, kAccessDenied);
  }
  fd_ = fd;

  mode_t mode = creation_mode();
  if (kind == OutputKind::kFile && options.keep_mode) {
    mode = old.st_mode & 07777;
    // Only root may give a file away; a user's own file keeps its owner anyway. A
    // second name of another file is not handed that file's owner.
    if (old.st_nlink == 1) {
      [[maybe_unused]] int rc = ::fchown(fd, old.st_uid, old.st_gid);
    }
  } else if (kind != OutputKind::kFile && options.private_new_file) {
    mode &= 0600;
  }
  if (::fchmod(fd, mode) != 0) {
    int err = errno;
    abandon();
    return replace_failure(err, kWriteError);
  }
  return ReplaceResult{};
}

ReplaceResult Replacement::commit() {
  if (fd_ < 0) return ReplaceResult{kFileNotOpen, "not open"};
  // A device or a pipe has nothing to flush; a file system that cannot flush is no
  // failure.
  int err = through_ ? 0 : flush_file(fd_);
  if (::close(fd_) != 0 && err == 0 && errno != EINTR) err = errno;
  fd_ = -1;
  if (err != 0) {
    abandon();
    return replace_failure(err, kWriteError);
  }
  if (!temp_.empty()) {
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
      err = errno;
      abandon();
      return replace_failure(err, kAccessDenied);
    }
    temp_.clear();
    flush_dir(dir_of(target_));
  }
  return ReplaceResult{};
}

}  // namespace dos
