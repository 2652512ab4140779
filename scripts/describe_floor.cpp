// The floor of scripts/describe_bench.sh: the least durable I/O that one description
// takes, with no parsing and no start-up of its own beyond a static C++ program's.
//
//   describe_floor INPUT NAME
//
// Reads INPUT (one read of up to 64 KiB, as describe does), makes an exclusive
// temporary beside NAME, writes a description of INPUT's first 20 bytes into it,
// flushes it, renames it over NAME and flushes the directory. Status 0, or 1 with the
// failing step on standard error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int failed(const char* step) {
  std::perror(step);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: describe_floor INPUT NAME\n", stderr);
    return 2;
  }
  const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) return failed("open input");
  static char buf[65536];
  const ssize_t got = ::read(in, buf, sizeof buf);
  ::close(in);
  if (got < 0) return failed("read input");

  std::string text = "[00] MOD: ";
  for (ssize_t i = 0; i < got && i < 20; ++i) {
    if (buf[i] != '\0') text += buf[i];
  }

  struct stat st;
  if (::lstat(argv[2], &st) == 0 && !S_ISREG(st.st_mode)) return failed("lstat name");
  char temp[] = "./.describe_floor.XXXXXX";
  const int out = ::mkostemp(temp, O_CLOEXEC);
  if (out < 0) return failed("mkostemp");
  if (::fchmod(out, 0644) != 0 ||
      ::write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
      ::fsync(out) != 0) {
    ::unlink(temp);
    return failed("write temporary");
  }
  ::close(out);
  if (::rename(temp, argv[2]) != 0) {
    ::unlink(temp);
    return failed("rename");
  }
  const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) return failed("flush directory");
  ::close(dir);
  return 0;
}
