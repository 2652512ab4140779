// Helpers for tests that work on real files: a fresh temporary directory that the
// test runs in, and whole-file read and write. Header-only; tests only.
#pragma once

#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace dos::testing {

// Creates a fresh directory under $TMPDIR (or /tmp), makes it the current directory,
// and on destruction goes back to the previous current directory and removes the
// directory with everything in it.
class ScopedTempDir {
 public:
  ScopedTempDir() {
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd != nullptr) {
      old_cwd_ = cwd;
      std::free(cwd);
    }
    const char* base = std::getenv("TMPDIR");
    std::string templ =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/bbs_test_XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
      throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    path_ = buf.data();
    if (::chdir(path_.c_str()) != 0) {
      throw std::runtime_error(std::string("chdir: ") + std::strerror(errno));
    }
  }

  ~ScopedTempDir() {
    if (!old_cwd_.empty()) {
      [[maybe_unused]] int rc = ::chdir(old_cwd_.c_str());
    }
    std::error_code ec;
    // Directories a test made unwritable or unreadable must not stop the cleanup.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
      }
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }

  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // The absolute host path of the directory.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string old_cwd_;
};

// The whole contents of a host file, bytes unchanged; throws when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes `contents` to a host file, creating or emptying it; throws on failure.
inline void write_file(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Runs `body` in a child process as an ordinary user ("nobody" when the tests run as
// root, who passes every permission check, so read-only files and directories only show
// for another user), whose supplementary groups are exactly `groups` (root's own are
// dropped). Returns what `body` returned (0 for success, bits for the checks that
// failed), or kNoOrdinaryUser when the child could not become one.
constexpr int kNoOrdinaryUser = 255;
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
inline int as_ordinary_user(const std::function<int()>& body,
                            const std::vector<gid_t>& groups = {}) {
  const pid_t pid = ::fork();
  if (pid < 0) return kNoOrdinaryUser;
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgroups(groups.size(), groups.data()) != 0 ||
                             ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(kNoOrdinaryUser);
    }
    ::_exit(body() & 0x7f);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : kNoOrdinaryUser - 1;
}

// A file-size limit makes every write past it fail, as a full disk does (SIGXFSZ is
// ignored, as the programs ignore it). The old limit comes back on destruction.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit r = old_;
    r.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
};

// A small tmpfs mounted at `dir` (created), for a disk that really fills up; unmounted
// on destruction. mounted() is false where the tests may not mount one.
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, int kilobytes) : dir_(dir) {
    std::error_code ec;
    std::filesystem::create_directory(dir_, ec);
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
    mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

}  // namespace dos::testing
