#!/usr/bin/env bash
# Start-up benchmark of describe: describes COUNT small modules, one process each,
# and runs `file -b` and a statically linked do-nothing program over the same files in
# the same run. Prints milliseconds per file (best of ROUNDS) and the ratios.
#
#   scripts/describe_bench.sh [DESCRIBE_BINARY] [COUNT] [ROUNDS]
#
# DESCRIBE_BINARY defaults to build-release/bin/describe; build it with
#   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release && cmake --build build-release --target describe
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
describe=${1:-$root/build-release/bin/describe}
count=${2:-2000}
rounds=${3:-3}
cc=${CC:-cc}

[ -x "$describe" ] || { echo "describe_bench: no executable $describe" >&2; exit 2; }
[ -n "$(command -v file)" ] || { echo "describe_bench: 'file' is not installed" >&2; exit 2; }
describe=$(cd "$(dirname "$describe")" && pwd)/$(basename "$describe")

work=$(mktemp -d "${TMPDIR:-/tmp}/describe_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cat > "$work/noop.c" <<'C'
int main(void) { return 0; }
C

# The driver: writes the modules, then starts one process per file with posix_spawn
# and waits for it, timing the whole series with the monotonic clock.
cat > "$work/driver.c" <<'C'
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static void put(char* p, const char* s) { memcpy(p, s, strlen(s)); }

static int generate(int count) {
  static const char* const kinds[] = {"MOD", "XM", "S3M"};
  char name[64], buf[2048];
  for (int i = 0; i < count; ++i) {
    const char* kind = kinds[i % 3];
    memset(buf, 0, sizeof buf);
    char title[32];
    snprintf(title, sizeof title, "Bench tune %d", i);
    if (i % 3 == 0) {          /* ProTracker: title, 31 samples, "M.K." at 1080 */
      put(buf, title);
      put(buf + 1080, "M.K.");
    } else if (i % 3 == 1) {   /* FastTracker 2 */
      put(buf, "Extended Module: ");
      put(buf + 17, title);
      buf[37] = 0x1a;
      put(buf + 38, "FastTracker v2.00   ");
      buf[58] = 0x04; buf[59] = 0x01;
    } else {                   /* Scream Tracker 3 */
      put(buf, title);
      buf[28] = 0x1a; buf[29] = 16;
      put(buf + 44, "SCRM");
    }
    snprintf(name, sizeof name, "SONG%04d.%s", i, kind);
    FILE* f = fopen(name, "wb");
    if (!f || fwrite(buf, 1, sizeof buf, f) != sizeof buf || fclose(f) != 0) return 1;
  }
  return 0;
}

/* driver run COUNT PROGRAM ARGS...: "{}" in ARGS becomes the file name. */
static int run(int count, int argc, char** argv) {
  static const char* const kinds[] = {"MOD", "XM", "S3M"};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  /* The children's output goes to a file of the scratch directory. */
  posix_spawn_file_actions_addopen(&fa, 1, "../children.out", O_WRONLY | O_CREAT | O_APPEND, 0600);
  char name[64];
  char* args[16];
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  for (int i = 0; i < count; ++i) {
    snprintf(name, sizeof name, "SONG%04d.%s", i, kinds[i % 3]);
    int n = 0;
    for (int a = 0; a < argc && n < 15; ++a) args[n++] = strcmp(argv[a], "{}") == 0 ? name : argv[a];
    args[n] = NULL;
    pid_t pid;
    if (posix_spawn(&pid, args[0], &fa, NULL, args, environ) != 0) return 1;
    int status;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fprintf(stderr, "driver: %s %s failed\n", args[0], name);
      return 1;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &t1);
  double ms = (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) / 1e6;
  printf("%.4f\n", ms / count);
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "gen") == 0) return generate(atoi(argv[2]));
  if (argc >= 4 && strcmp(argv[1], "run") == 0) return run(atoi(argv[2]), argc - 3, argv + 3);
  return 2;
}
C

"$cc" -O2 -static -o "$work/noop" "$work/noop.c"
"$cc" -O2 -o "$work/driver" "$work/driver.c"
file_bin=$(command -v file)

mkdir "$work/files"
cd "$work/files"
"$work/driver" gen "$count"
# One description of each kind, to show the run does real work.
"$describe" SONG0000.MOD && echo "describe SONG0000.MOD -> $(cat FILE_ID.DIZ)"
"$describe" SONG0001.XM && echo "describe SONG0001.XM  -> $(cat FILE_ID.DIZ)"
"$describe" SONG0002.S3M && echo "describe SONG0002.S3M -> $(cat FILE_ID.DIZ)"
echo "file -b SONG0000.MOD -> $("$file_bin" -b SONG0000.MOD)"

best() { sort -g | head -1; }
noop_t=(); describe_t=(); file_t=()
for ((r = 0; r < rounds; ++r)); do
  noop_t+=("$("$work/driver" run "$count" "$work/noop" '{}')")
  describe_t+=("$("$work/driver" run "$count" "$describe" '{}')")
  file_t+=("$("$work/driver" run "$count" "$file_bin" -b '{}')")
done
noop=$(printf '%s\n' "${noop_t[@]}" | best)
desc=$(printf '%s\n' "${describe_t[@]}" | best)
filet=$(printf '%s\n' "${file_t[@]}" | best)

echo "files: $count small modules (MOD, XM, S3M, 2048 bytes), one process each, best of $rounds rounds"
printf '%-32s %8.3f ms/file\n' "static do-nothing program" "$noop"
printf '%-32s %8.3f ms/file\n' "describe" "$desc"
printf '%-32s %8.3f ms/file\n' "file -b" "$filet"
awk -v d="$desc" -v n="$noop" -v f="$filet" 'BEGIN {
  printf "describe / do-nothing: %.2f (target <= 1.30)\n", d / n;
  printf "file -b / describe:    %.2f (target >= 2.50)\n", f / d }'
