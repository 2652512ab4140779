/*
 * Opens input files and puts output files in place, turning failed system calls into DOS codes
 * with the errno or its text beside them. An input is opened first and judged by fstat on the
 * descriptor. An output is first classified by lstat; then either a device is opened in place, or
 * a temporary is created in the target's directory. Replacement carries that state between calls:
 * the descriptor, the temporary's name and the target. A caller runs begin, writes to the
 * descriptor, then commit; abandon undoes an unfinished run and is also what the destructor calls.
 */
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

// Every open here goes through this loop, so a signal during the open is no failure, and O_CLOEXEC
// keeps the descriptor out of programs started by exec. `mode` matters only with O_CREAT.
int open_retrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

FileResult open_failure(int err, const std::string& host_path) {
  FileResult r;
  r.err_no = err;
  // ENOENT alone does not say whether the file or a directory before it is missing, so the path
  // itself is looked at to choose the code.
  r.error = err == ENOENT ? not_found(host_path) : dos_code_from_errno(err, kAccessDenied);
  return r;
}

// Character and block devices are not in this list, so open_input accepts them.
bool is_special(mode_t mode) {
  return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISDIR(mode);
}

}  // namespace

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    // A write may take less than asked: of 10 bytes with 6 taken, the next round starts at data +
    // 6 with 4 left. A size of 0 returns true without any call.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool write_all(int fd, std::string_view text) {
  return write_all(fd, text.data(), text.size());
}

bool pwrite_all(int fd, const char* data, std::size_t size, off_t at) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, at);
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
    // pwrite does not move the file offset, so the position must be advanced by hand together with
    // `data`.
    at += n;
  }
  return true;
}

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

char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

void ignore_file_size_signal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

mode_t creation_mode() {
  // The mask can be read only by setting it, so the old value is put back at once. With a mask of
  // 022 the result is 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string dir_of(const std::string& host_path) {
  std::size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // "/x" gives "/", since cutting at slash 0 would leave an empty string; "a/b" gives "a".
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

std::string base_of(const std::string& host_path) {
  std::size_t slash = host_path.find_last_of('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

void flush_dir(const std::string& host_dir) {
  int fd = open_retrying(host_dir.c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

FileResult open_input(const std::string& host_path) {
  // O_NONBLOCK keeps a FIFO without a writer from holding the open; the type is
  // checked on what was opened, so nothing can be swapped in between.
  int fd = open_retrying(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) {
    // A socket cannot be opened at all (ENXIO): it is refused like a FIFO.
    if (errno == ENXIO) return FileResult{-1, kAccessDenied, ENXIO};
    return open_failure(errno, host_path);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || is_special(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    ::close(fd);
    return FileResult{-1, kAccessDenied, err};
  }
  // O_NONBLOCK was needed for the open alone; with it cleared, later reads wait for data as usual.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return FileResult{fd, 0, 0};
}

int create_exclusive_fd(const char* host_path, mode_t mode) {
  return open_retrying(host_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, mode);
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

ReplaceResult Replacement::begin(const std::string& host_target, const ReplaceOptions& options) {
  abandon();
  target_ = host_target;
  device_ = false;
  struct stat old {};
  const OutputKind kind = output_kind(host_target, &old);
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
      // A block device is refused even with write_devices set.
      if (!options.write_devices || !S_ISCHR(old.st_mode)) {
        return ReplaceResult{kAccessDenied, "not an ordinary file"};
      }
      int fd = open_retrying(host_target.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY, 0);
      if (fd < 0) return replace_failure(errno, kAccessDenied);
      // The name may have changed since lstat, so the type is checked again on the opened
      // descriptor. temp_ stays empty for a device, which keeps commit from renaming and abandon
      // from unlinking.
      struct stat now;
      if (::fstat(fd, &now) != 0 || !S_ISCHR(now.st_mode)) {
        ::close(fd);
        return ReplaceResult{kAccessDenied, "not an ordinary file"};
      }
      fd_ = fd;
      device_ = true;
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

  // The temporary's name must fit where the target's does: a long name is shortened.
  const std::string dir = dir_of(host_target);
  // At most 1 + 200 + 7 = 208 bytes, below the usual limit of 255 for a name. It lies in the
  // target's directory because rename cannot cross file systems.
  std::string templ = dir + "/." + base_of(host_target).substr(0, 200) + ".XXXXXX";
  // mkostemp writes the chosen name over the X's, so it needs a writable buffer ending in NUL.
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) return ReplaceResult{kPathNotFound, std::strerror(err)};
    return replace_failure(err, kAccessDenied);
  }
  fd_ = fd;
  temp_ = name.data();

  // mkostemp creates the file with 0600, so the wanted mode has to be set explicitly.
  mode_t mode = creation_mode();
  if (kind == OutputKind::kFile && options.keep_mode) {
    mode = old.st_mode & 07777;
    // Only root may give a file away; a user's own file keeps its owner anyway. A
    // second name of another file is not handed that file's owner.
    if (old.st_nlink == 1) {
      // Done before fchmod, because a change of owner can clear the set-user-ID and set-group-ID
      // bits. A refusal is accepted: the file then keeps the owner it was created with.
      [[maybe_unused]] int rc = ::fchown(fd, old.st_uid, old.st_gid);
    }
  }
  if (::fchmod(fd, mode) != 0) {
    int err = errno;
    abandon();
    return replace_failure(err, kWriteError);
  }
  if (options.publish_first) {
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
      int err = errno;
      abandon();
      return replace_failure(err, kAccessDenied);
    }
    // An empty temp_ marks the file as published: abandon no longer unlinks it and commit no
    // longer renames.
    temp_.clear();
    flush_dir(dir);
  }
  return ReplaceResult{};
}

ReplaceResult Replacement::commit() {
  if (fd_ < 0) return ReplaceResult{kFileNotOpen, "not open"};
  int err = 0;
  // A device has nothing to flush; a file system that cannot flush is no failure.
  if (!device_ && ::fsync(fd_) != 0 && errno != EINVAL) err = errno;
  // The first error wins. After EINTR Linux has already released the descriptor, so close is
  // neither repeated nor counted as a failure.
  if (::close(fd_) != 0 && err == 0 && errno != EINTR) err = errno;
  // Cleared before abandon can run, which would otherwise close the same number twice.
  fd_ = -1;
  if (err != 0) {
    abandon();
    return replace_failure(err, kWriteError);
  }
  if (!temp_.empty()) {
    // Renamed only after fsync and close succeeded, so a failed write never reaches the target's
    // name.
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

ReplaceResult replace_anew(const std::string& host_target, const std::function<bool(int fd)>& fill,
                           const ReplaceOptions& options) {
  Replacement out;
  ReplaceResult begun = out.begin(host_target, options);
  if (!begun.ok()) return begun;
  if (!fill(out.fd())) {
    // Saved before abandon, whose own calls may overwrite the errno that `fill` left.
    int err = errno;
    out.abandon();
    return replace_failure(err, kWriteError);
  }
  return out.commit();
}

}  // namespace dos
