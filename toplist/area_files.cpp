#include "area_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "dos_env.h"
#include "dos_error.h"
#include "dos_path.h"
#include "file_ops.h"
#include "output.h"
#include "posix_file.h"

namespace toplist {
namespace {

void (*g_list_check_hook)() = nullptr;
void (*g_list_replaced_hook)() = nullptr;

// The free names tried beside a taken one: NAME, NAME.1, ... NAME.9.
constexpr int kSpareNames = 9;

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

std::string spare_name(const std::string& name, int n) {
  return n == 0 ? name : name + "." + std::to_string(n);
}

// Another user's entry stands at `host_path`: one that this user did not make, and may
// not be able to remove or replace (in a sticky directory).
bool taken_by_other_user(const std::string& host_path) {
  struct stat st;
  return ::lstat(host_path.c_str(), &st) == 0 && st.st_uid != ::geteuid();
}

// Makes the name free for the temporary: true when it is free now, false when another
// user's entry stands there and another name must be tried. What this user's killed
// run left is an ordinary file of one name that is not the list; the lock says that no
// run writes it now, so it goes.
bool free_temp_name(const std::string& host_path, const std::string& name,
                    const dos::FileIdentity& list) {
  const std::string place = "create " + name;
  struct stat st;
  if (::lstat(host_path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    fail(errno, dos::kAccessDenied, place);
  }
  if (st.st_uid != ::geteuid()) return false;
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || same_file(st, list) || dos::is_read_only(st)) {
    dos::fatal_error(dos::kAccessDenied, place);
  }
  if (::unlink(host_path.c_str()) != 0 && errno != ENOENT) fail(errno, dos::kAccessDenied, place);
  return true;
}

// The new list takes the old one's permission bits; root also hands it the owner and
// group (not those of a file with other names, which a planted link may have given it).
void take_list_permissions(int temp_fd, int list_fd, const std::string& temp_name) {
  const std::string place = "write " + temp_name;
  struct stat st;
  if (::fstat(list_fd, &st) != 0) fail(errno, dos::kReadError, place);
  if (st.st_nlink == 1) {
    [[maybe_unused]] const int rc = ::fchown(temp_fd, st.st_uid, st.st_gid);
  }
  if (::fchmod(temp_fd, st.st_mode & 07777) != 0) fail(errno, dos::kWriteError, place);
}

// True when no program holds the file of `fd` (opened for reading) open for writing,
// or when the system cannot tell: a read lease is granted only then. It is let go at
// once. It is asked for only while the file has no name: a program that opened it
// meanwhile would break the lease, and that is news by a signal (SIGIO) that ends a
// program which does not expect it; with no name left, nobody can open the file anew.
bool no_writer_holds(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_nlink != 0) return true;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return true;
  }
  return errno != EAGAIN && errno != EBUSY;
}

// Waits, up to kLateWriterWaitMs, until no program holds the old list open for
// writing; false when one still does.
bool wait_for_late_writers(int fd) {
  int waited_ms = 0;
  int pause_ms = 1;
  while (!no_writer_holds(fd)) {
    if (waited_ms >= kLateWriterWaitMs) return false;
    const int pause = std::min(pause_ms, kLateWriterWaitMs - waited_ms);
    ::usleep(static_cast<useconds_t>(pause) * 1000);
    waited_ms += pause;
    pause_ms = std::min(pause_ms * 2, 50);
  }
  return true;
}

// Appends what the old list holds behind `from` to the new list at `to_fd`, at its end
// as it stands now (an upload tool may have appended to the new list already). True
// when there was something to append.
bool append_late_bytes(int from_fd, std::uint64_t from, int to_fd, const std::string& list_name) {
  struct stat st;
  if (::fstat(from_fd, &st) != 0) fail(errno, dos::kReadError, "read " + list_name);
  if (static_cast<std::uint64_t>(st.st_size) <= from) return false;
  const std::string write_place = "write " + list_name;
  const int flags = ::fcntl(to_fd, F_GETFL);
  if (flags < 0 || ::fcntl(to_fd, F_SETFL, flags | O_APPEND) != 0) {
    fail(errno, dos::kWriteError, write_place);
  }
  dos::PageBuffer buffer(64 * 1024);
  bool any = false;
  for (std::uint64_t at = from;;) {
    const ssize_t n = ::pread(from_fd, buffer.data(), buffer.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno, dos::kReadError, "read " + list_name);
    if (n == 0) break;
    if (!dos::write_all(to_fd, buffer.data(), static_cast<std::size_t>(n))) {
      fail(errno, dos::kWriteError, write_place);
    }
    any = true;
    at += static_cast<std::uint64_t>(n);
  }
  return any;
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

bool place_list(const dos::FoundEntry& found, ListPlace* place) {
  std::string target;
  const int err = dos::follow_link_as_kernel(found.host_path, &target);
  if (err == EACCES) return false;
  if (err != 0) fail(err, dos::kAccessDenied, "open " + found.name);
  place->found = found;
  place->path = target;
  place->dir = dos::dir_of(target);
  return true;
}

int lock_wait_ms() {
  const std::string text = dos::get_env("TOPLIST_LOCK_WAIT");
  if (text.empty() || text.size() > 6 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return kLockWaitMs;
  }
  return std::atoi(text.c_str()) * 1000;
}

AreaLock::AreaLock(const std::string& host_dir, int wait_ms) {
  fd_ = ::open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) fail(errno, dos::kAccessDenied, "lock " + host_dir);
  // Polled rather than waited on with a signal, so that no timer disturbs the run; the
  // pause grows, so that a short wait costs little and a long one few calls.
  int waited_ms = 0;
  int pause_ms = 1;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EINTR) continue;
    if (err == EBADF || err == ENOLCK || err == EOPNOTSUPP || err == EINVAL) {
      // A file system without locks on directories (some network file systems): the
      // run goes on alone, and the check of the temporary before the rename keeps a
      // concurrent run's file from taking the list's place.
      break;
    }
    if (err != EWOULDBLOCK) {
      ::close(fd_);
      fd_ = -1;
      fail(err, dos::kAccessDenied, "lock " + host_dir);
    }
    if (waited_ms >= wait_ms) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    const int pause = std::min(pause_ms, wait_ms - waited_ms);
    ::usleep(static_cast<useconds_t>(pause) * 1000);
    waited_ms += pause;
    pause_ms = std::min(pause_ms * 2, 50);
  }
  taken_ = true;
}

AreaLock::~AreaLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

std::string write_top_file(const std::string& block) {
  for (int n = 0; n <= kSpareNames; ++n) {
    const std::string name = spare_name(kTopName, n);
    if (n > 0 && taken_by_other_user(name)) continue;
    dos::Replacement top;
    const dos::ReplaceResult begun = top.begin(name);
    if (!begun.ok()) {
      if (taken_by_other_user(name)) continue;
      dos::fatal_error(begun.error, "create " + name);
    }
    if (!dos::write_all(top.fd(), block)) fail(errno, dos::kWriteError, "write " + name);
    const dos::ReplaceResult committed = top.commit();
    if (!committed.ok()) {
      // Another user's file in a sticky directory is not this user's to replace.
      if (committed.error == dos::kAccessDenied && taken_by_other_user(name)) continue;
      dos::fatal_error(committed.error, "close " + name);
    }
    return name;
  }
  dos::fatal_error(dos::kAccessDenied, std::string("create ") + kTopName);
}

bool list_changed(const std::string& host_path, const dos::FileIdentity& read) {
  struct stat st;
  return ::lstat(host_path.c_str(), &st) != 0 || dos::identity_of(st) != read;
}

ListTemp::ListTemp(const ListPlace& place, const dos::InputFile& list) {
  struct stat here;
  struct stat there;
  const bool in_current_dir = ::stat(".", &here) == 0 && ::stat(place.dir.c_str(), &there) == 0 &&
                              here.st_dev == there.st_dev && here.st_ino == there.st_ino;
  const std::string host_dir = in_current_dir ? "" : place.dir + "/";
  for (int n = 0; n <= kSpareNames; ++n) {
    path_ = host_dir + spare_name(kTempName, n);
    name_ = path_;
    if (!free_temp_name(path_, name_, list.identity())) continue;
    // Private while it is written; it gets the list's permissions at the end.
    const dos::FileResult created = dos::create_exclusive(path_, 0600);
    if (!created.ok()) dos::fatal_error(created.error, "create " + name_);
    fd_ = created.fd;
    return;
  }
  dos::fatal_error(dos::kAccessDenied, "create " + host_dir + kTempName);
}

ListTemp::~ListTemp() {
  if (fd_ >= 0) ::close(fd_);
}

bool ListTemp::replace(const ListPlace& place, const dos::InputFile& list) {
  const std::string& list_name = place.found.name;
  const std::string replace_place = "replace " + list_name;
  const auto left_behind = [&](const std::string& why) {
    err_line(list_name + why + ": the new list is left in " + name_ + ".");
  };
  // Refused before the temporary takes the list's permissions: what stays beside a
  // read-only list is no read-only file that would stand in the next run's way.
  if (dos::is_read_only_path(place.path)) {
    left_behind(" is read-only");
    dos::fatal_error(dos::kAccessDenied, replace_place);
  }
  const std::string write_place = "write " + name_;
  struct stat written;
  if (::fstat(fd_, &written) != 0) fail(errno, dos::kWriteError, write_place);
  take_list_permissions(fd_, list.fd(), name_);
  // A file system that cannot flush a file is no failure of ours.
  if (::fsync(fd_) != 0 && errno != EINVAL) fail(errno, dos::kWriteError, write_place);

  // The check and the rename follow each other at once: what an upload tool adds to
  // the list up to here makes the run start over; what it adds from here on lands in
  // the old file behind the size checked, and is taken over below.
  if (g_list_check_hook != nullptr) g_list_check_hook();
  // Only the file this run wrote takes the list's place, never another that was put
  // at the name meanwhile.
  struct stat at_name;
  if (::lstat(path_.c_str(), &at_name) != 0 || !S_ISREG(at_name.st_mode) ||
      at_name.st_dev != written.st_dev || at_name.st_ino != written.st_ino) {
    dos::fatal_error(dos::kAccessDenied, replace_place);
  }
  if (list_changed(place.path, list.identity())) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
    return false;
  }
  if (::rename(path_.c_str(), place.path.c_str()) != 0) {
    const int err = errno;
    left_behind(" was not replaced");
    fail(err, dos::kAccessDenied, replace_place);
  }
  dos::flush_dir(place.dir);
  if (g_list_replaced_hook != nullptr) g_list_replaced_hook();

  // A writer that held the old list open (opened for appending before the rename) has
  // written into the old file; what it wrote up to the moment it lets go is taken over.
  const bool writers_gone = wait_for_late_writers(list.fd());
  if (append_late_bytes(list.fd(), list.identity().size, fd_, list_name) && ::fsync(fd_) != 0 &&
      errno != EINVAL) {
    fail(errno, dos::kWriteError, "write " + list_name);
  }
  if (!writers_gone) {
    err_line(list_name +
             ": a program still holds the replaced list open for writing; what it"
             " writes from now on is not in the new list.");
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail(errno, dos::kWriteError, "write " + list_name);
  return true;
}

void set_list_check_hook(void (*hook)()) {
  g_list_check_hook = hook;
}

void set_list_replaced_hook(void (*hook)()) {
  g_list_replaced_hook = hook;
}

}  // namespace toplist
