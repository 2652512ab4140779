// Helpers for tests that work on real files: a fresh temporary directory that the
// test runs in, and whole-file read and write. Header-only; tests only.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
// for another user). Returns what `body` returned (0 for success, bits for the checks
// that failed), or kNoOrdinaryUser when the child could not become one.
constexpr int kNoOrdinaryUser = 255;
inline int as_ordinary_user(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return kNoOrdinaryUser;
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(kNoOrdinaryUser);
    }
    ::_exit(body() & 0x7f);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : kNoOrdinaryUser - 1;
}

}  // namespace dos::testing
