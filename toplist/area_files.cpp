#include "area_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos_error.h"
#include "dos_path.h"
#include "file_ops.h"

namespace toplist {
namespace {

void (*g_list_check_hook)() = nullptr;

[[noreturn]] void fail(int err, int fallback, const std::string& place) {
  dos::fatal_error(dos::dos_code_from_errno(err, fallback), place);
}

bool is_pipe(mode_t mode) {
  return S_ISFIFO(mode) || S_ISSOCK(mode);
}

bool same_file(const struct stat& st, const dos::FileIdentity& id) {
  return static_cast<std::uint64_t>(st.st_dev) == id.device &&
         static_cast<std::uint64_t>(st.st_ino) == id.inode;
}

// What a killed run left at FILES.TMP is an ordinary file of one name that is not the
// list; the lock says that no run writes it now, so it goes.
void clear_temp_name(const dos::FileIdentity& list) {
  const std::string place = std::string("create ") + kTempName;
  struct stat st;
  if (::lstat(kTempName, &st) != 0) {
    if (errno == ENOENT) return;
    fail(errno, dos::kAccessDenied, place);
  }
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || same_file(st, list) || dos::is_read_only(st)) {
    dos::fatal_error(dos::kAccessDenied, place);
  }
  if (::unlink(kTempName) != 0 && errno != ENOENT) fail(errno, dos::kAccessDenied, place);
}

// The new list takes the old one's permission bits; root also hands it the owner and
// group (not those of a file with other names, which a planted link may have given it).
void take_list_permissions(int temp_fd, int list_fd) {
  const std::string place = std::string("write ") + kTempName;
  struct stat st;
  if (::fstat(list_fd, &st) != 0) fail(errno, dos::kReadError, place);
  if (st.st_nlink == 1) {
    [[maybe_unused]] const int rc = ::fchown(temp_fd, st.st_uid, st.st_gid);
  }
  if (::fchmod(temp_fd, st.st_mode & 07777) != 0) fail(errno, dos::kWriteError, place);
}

}  // namespace

bool find_list(dos::FoundEntry* found) {
  return dos::find_first(kListName, dos::kAttrArchive, found) == 0;
}

void refuse_pipe_as_list() {
  const dos::HostPath host = dos::to_host_path(kListName);
  struct stat st;
  if (host.error == 0 && ::stat(host.path.c_str(), &st) == 0 && is_pipe(st.st_mode)) {
    dos::fatal_error(dos::kAccessDenied, "open " + dos::base_of(host.path));
  }
}

AreaLock::AreaLock(const std::string& list_name, int wait_ms) {
  const std::string place = "lock " + list_name;
  fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) fail(errno, dos::kAccessDenied, place);
  // Polled rather than waited on with a signal, so that no timer disturbs the run; the
  // pause grows, so that a short wait costs little and a long one few calls.
  int waited_ms = 0;
  int pause_ms = 1;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EINTR) continue;
    if (err == EBADF || err == ENOLCK || err == EOPNOTSUPP || err == EINVAL) {
      // A file system without locks on directories (some network file systems): the
      // run goes on alone, and the check of FILES.TMP before the rename keeps a
      // concurrent run's file from taking the list's place.
      ::close(fd_);
      fd_ = -1;
      return;
    }
    if (err != EWOULDBLOCK) {
      ::close(fd_);
      fd_ = -1;
      fail(err, dos::kAccessDenied, place);
    }
    if (waited_ms >= wait_ms) {
      ::close(fd_);
      fd_ = -1;
      dos::write_all(STDERR_FILENO, "Another run works in this directory: " + list_name +
                                        " is left as it stands.\n");
      dos::end_program(dos::kAccessDenied);
    }
    const int pause = std::min(pause_ms, wait_ms - waited_ms);
    ::usleep(static_cast<useconds_t>(pause) * 1000);
    waited_ms += pause;
    pause_ms = std::min(pause_ms * 2, 50);
  }
}

AreaLock::~AreaLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

void write_top_file(const std::string& block) {
  dos::Replacement top;
  const dos::ReplaceResult begun = top.begin(kTopName);
  if (!begun.ok()) dos::fatal_error(begun.error, std::string("create ") + kTopName);
  if (!dos::write_all(top.fd(), block)) {
    fail(errno, dos::kWriteError, std::string("write ") + kTopName);
  }
  const dos::ReplaceResult committed = top.commit();
  if (!committed.ok()) dos::fatal_error(committed.error, std::string("close ") + kTopName);
}

bool list_changed(const std::string& host_path, const dos::FileIdentity& read) {
  struct stat st;
  return ::stat(host_path.c_str(), &st) != 0 || dos::identity_of(st) != read;
}

ListTemp::ListTemp(const dos::BufferedReader& list) {
  clear_temp_name(list.identity());
  // Private while it is written; it gets the list's permissions at the end.
  const dos::FileResult created = dos::create_exclusive(kTempName, 0600);
  if (!created.ok()) dos::fatal_error(created.error, std::string("create ") + kTempName);
  fd_ = created.fd;
}

ListTemp::~ListTemp() {
  if (fd_ >= 0) ::close(fd_);
}

bool ListTemp::replace(const dos::FoundEntry& found, const dos::BufferedReader& list) {
  const std::string replace_place = "replace " + found.name;
  // Refused before FILES.TMP takes the list's permissions: what stays beside a
  // read-only list is no read-only file that would stand in the next run's way.
  if (dos::is_read_only_path(found.host_path)) dos::fatal_error(dos::kAccessDenied, replace_place);
  const std::string write_place = std::string("write ") + kTempName;
  struct stat written;
  if (::fstat(fd_, &written) != 0) fail(errno, dos::kWriteError, write_place);
  take_list_permissions(fd_, list.fd());
  // A file system that cannot flush a file is no failure of ours.
  if (::fsync(fd_) != 0 && errno != EINVAL) fail(errno, dos::kWriteError, write_place);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail(errno, dos::kWriteError, write_place);

  // The check and the rename follow each other at once: what an upload tool adds to
  // the list up to here makes the run start over.
  if (g_list_check_hook != nullptr) g_list_check_hook();
  // Only the file this run wrote takes the list's place, never another that was put
  // at the name meanwhile.
  struct stat at_name;
  if (::lstat(kTempName, &at_name) != 0 || !S_ISREG(at_name.st_mode) ||
      at_name.st_dev != written.st_dev || at_name.st_ino != written.st_ino) {
    dos::fatal_error(dos::kAccessDenied, replace_place);
  }
  if (list_changed(found.host_path, list.identity())) {
    ::unlink(kTempName);
    return false;
  }
  if (::rename(kTempName, found.host_path.c_str()) != 0) {
    fail(errno, dos::kAccessDenied, replace_place);
  }
  dos::flush_dir(".");
  return true;
}

void set_list_check_hook(void (*hook)()) {
  g_list_check_hook = hook;
}

}  // namespace toplist
