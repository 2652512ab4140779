#include "command.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "dos_path.h"
#include "file_ops.h"
#include "signals.h"

namespace dos {
namespace {

void (*g_before_child)() = nullptr;
void (*g_after_child)() = nullptr;
int g_last_exit = -1;

// Scripts up to this size go to the shell as its "-c" argument (Linux takes 128 KiB
// for one argument).
constexpr std::size_t kLargestArgument = 100 * 1024;

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::vector<std::string> split_at_blanks(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Everything that `fd` holds from where it stands. False on a read error.
bool read_all(int fd, std::string* text) {
  char buf[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text->append(buf, static_cast<std::size_t>(n));
  }
}

// A batch file is a DOS text file: its lines end with CR LF and a Ctrl-Z may end it.
// The shell would take the CR as part of each command, so it gets the text with the
// line ends made its own.
std::string shell_text(std::string text) {
  std::size_t ctrl_z = text.find('\x1a');
  if (ctrl_z != std::string::npos) text.resize(ctrl_z);
  std::string script;
  script.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n')) continue;
    script += text[i];
  }
  return script;
}

// The argument vector for the child. With a command interpreter the tail goes to it
// split at blanks; without one the command after "/C" goes to /bin/sh.
std::vector<std::string> child_arguments(const std::string& program, const std::string& tail) {
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < program.size() && is_blank(program[start])) ++start;
  if (start < program.size()) {
    HostPath host = to_host_path(program.substr(start));
    if (host.error != 0 || host.path.empty()) return args;
    // As on DOS, a program named without a directory is the file of that name in the
    // current directory when there is one; otherwise it is looked up along PATH (COMSPEC=bash).
    struct stat st;
    if (host.path.find('/') == std::string::npos && ::stat(host.path.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
      host.path = "./" + host.path;
    }
    args.push_back(host.path);
    for (std::string& word : split_at_blanks(tail)) args.push_back(std::move(word));
    return args;
  }
  std::size_t i = 0;
  while (i < tail.size() && is_blank(tail[i])) ++i;
  if (i + 1 < tail.size() && tail[i] == '/' && (tail[i + 1] == 'C' || tail[i + 1] == 'c') &&
      (i + 2 == tail.size() || is_blank(tail[i + 2]))) {
    i += 2;
  }
  while (i < tail.size() && is_blank(tail[i])) ++i;
  std::string command = tail.substr(i);
  if (command.empty()) return args;
  return {"/bin/sh", "-c", command};
}

// The files that execv tries for `name`: the name itself when it has a directory,
// otherwise the name in each directory of PATH, as execvp searches them.
std::vector<std::string> exec_candidates(const std::string& name) {
  if (name.find('/') != std::string::npos) return {name};
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> candidates;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
    candidates.push_back((dir.empty() ? "." : dir) + "/" + name);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return candidates;
}

}  // namespace

void set_child_hooks(void (*before)(), void (*after)()) {
  g_before_child = before;
  g_after_child = after;
}

int last_command_exit() {
  return g_last_exit;
}

namespace {

// What the child needs beyond its arguments.
struct ChildSetup {
  int keep_fd = -1;  // a close-on-exec handle that the child's program gets
  // When set, the program starts only while this name holds the file of `file_fd`.
  const char* same_file = nullptr;
  int file_fd = -1;
};

// True when `name` is the very file open as `fd`: an ordinary file, not a link.
bool name_holds(const char* name, int fd) {
  struct stat held, named;
  if (::fstat(fd, &held) != 0 || ::lstat(name, &named) != 0) return false;
  return S_ISREG(named.st_mode) && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// Starts the child for `args` and waits for it. False when the name of
// `setup.same_file` no longer held its file, and nothing was started.
bool run_child(std::vector<std::string>& args, const ChildSetup& setup) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // execv, not execvp: execvp hands a file that is no program (a DOS COMMAND.COM on a
  // FAT mount, where every file is executable) to /bin/sh, which would run its bytes as
  // commands. Such a file cannot be started, and then nothing runs.
  const std::vector<std::string> candidates = exec_candidates(args[0]);

  if (g_before_child != nullptr) g_before_child();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);

  bool started = true;
  {
    // While the child runs, Ctrl-C and Ctrl-\ belong to it alone.
    const signals::ChildHold hold;
    // As late as can be: the program opens the name itself.
    if (setup.same_file != nullptr && !name_holds(setup.same_file, setup.file_fd)) {
      started = false;
    } else {
      pid_t pid = ::fork();
      if (pid == 0) {
        // The child starts with the signal dispositions a program expects (see ChildHold).
        hold.set_up_child();
        if (setup.keep_fd >= 0) ::fcntl(setup.keep_fd, F_SETFD, 0);
        for (const std::string& file : candidates) ::execv(file.c_str(), argv.data());
        ::_exit(127);  // cannot be started: nothing runs, nothing is said
      }
      if (pid > 0) {
        int status = 0;
        pid_t r;
        do {
          r = ::waitpid(pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        if (r == pid) {
          if (WIFEXITED(status)) {
            g_last_exit = WEXITSTATUS(status);
          } else if (WIFSIGNALED(status)) {
            g_last_exit = 128 + WTERMSIG(status);
          }
        }
      }
    }
  }
  if (g_after_child != nullptr) g_after_child();
  return started;
}

}  // namespace

void run_command(const std::string& program, const std::string& tail) {
  g_last_exit = -1;
  std::vector<std::string> args = child_arguments(program, tail);
  if (args.empty()) return;
  run_child(args, ChildSetup{});
}

BatchRun run_batch(const std::string& program, const std::string& name, int fd) {
  g_last_exit = -1;
  if (program.find_first_not_of(" \t") != std::string::npos) {
    std::vector<std::string> args = child_arguments(program, "/C " + name);
    if (args.empty()) return BatchRun::kRan;  // nothing can be started: nothing runs
    ChildSetup setup;
    setup.same_file = name.c_str();
    setup.file_fd = fd;
    return run_child(args, setup) ? BatchRun::kRan : BatchRun::kChanged;
  }
  // A handle of its own for reading, from the start of the file: the one the batch was
  // written through is for writing alone.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int in = open_retrying(self.c_str(), O_RDONLY | O_NOCTTY, 0);
  if (in < 0) return BatchRun::kUnreadable;
  std::string text;
  const bool read = read_all(in, &text);
  ::close(in);
  if (!read) return BatchRun::kUnreadable;
  std::string script = shell_text(std::move(text));
  if (script.size() <= kLargestArgument) {
    std::vector<std::string> args{"/bin/sh", "-c", std::move(script), name};
    run_child(args, ChildSetup{});
    return BatchRun::kRan;
  }
  // A longer one is read by the shell from a file in memory, which no name reaches:
  // "." opens it as /dev/fd/N, and the script's first command closes N, so that the
  // commands do not get it.
  const int mem = ::memfd_create("RUNPICK.BAT", MFD_CLOEXEC);
  if (mem < 0) return BatchRun::kUnreadable;
  const std::string n = std::to_string(mem);
  script.insert(0, "exec " + n + "<&-\n");
  if (!write_all(mem, script.data(), script.size())) {
    ::close(mem);
    return BatchRun::kUnreadable;
  }
  std::vector<std::string> args{"/bin/sh", "-c", ". /dev/fd/" + n, name};
  ChildSetup setup;
  setup.keep_fd = mem;
  run_child(args, setup);
  ::close(mem);
  return BatchRun::kRan;
}

std::string comspec() {
  const char* value = std::getenv("COMSPEC");
  return value != nullptr ? value : "";
}

std::string sh_quote_if_needed(const std::string& value) {
  if (value.empty()) return "''";
  static const std::string kSpecial = " \t\n'\"\\;&|$`()<>*?[]{}~#!=%^";
  bool needs = false;
  for (char c : value) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || kSpecial.find(c) != std::string::npos) {
      needs = true;
      break;
    }
  }
  if (!needs) return value;
  std::string quoted = "'";
  for (char c : value) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += "'";
  return quoted;
}

}  // namespace dos
