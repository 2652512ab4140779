#include "child_handles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace runpick {
namespace {

bool is_dev_null(int fd) {
  struct stat st, null;
  return ::fstat(fd, &st) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == null.st_rdev;
}

bool closes_on_exec(int fd) {
  return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
}

// Runs `body` in a child process, whose handles it may change freely; gives the
// child's exit status, 0 when every check in it held.
template <typename Body>
int in_child(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = -1;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(ChildHandlesTest, ClosedStandardHandlesBecomeDevNull) {
  // Each pattern of closed handles among 0, 1 and 2.
  for (int closed = 1; closed < 8; ++closed) {
    const int failed = in_child([closed] {
      const int saved_err = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
      for (int fd = 0; fd < 3; ++fd) {
        if ((closed & (1 << fd)) != 0) ::close(fd);
      }
      settle_standard_handles();
      int bad = 0;
      for (int fd = 0; fd < 3; ++fd) {
        if ((closed & (1 << fd)) != 0 && !is_dev_null(fd)) bad |= 1 << fd;
      }
      // A handle opened now lands above them.
      const int later = ::open("/dev/null", O_RDONLY);
      if (later <= STDERR_FILENO) bad |= 8;
      ::dup2(saved_err, STDERR_FILENO);
      return bad;
    });
    EXPECT_EQ(failed, 0) << "closed mask " << closed;
  }
}

TEST(ChildHandlesTest, OnlyTheProgramsOwnHandlesAreKeptFromTheChild) {
  EXPECT_EQ(in_child([] {
              const int inherited = ::open("/dev/null", O_RDONLY);  // from the caller
              settle_standard_handles();
              const int own = ::open("/dev/null", O_RDONLY);  // the console's terminal
              const int own_cloexec = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
              keep_own_handles_from_child();
              int bad = 0;
              if (closes_on_exec(inherited)) bad |= 1;
              if (!closes_on_exec(own)) bad |= 2;
              if (!closes_on_exec(own_cloexec)) bad |= 4;
              for (int fd = 0; fd < 3; ++fd) {
                if (closes_on_exec(fd)) bad |= 8;
              }
              return bad;
            }),
            0);
}

}  // namespace
}  // namespace runpick
