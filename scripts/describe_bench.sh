#!/usr/bin/env bash
# Start-up benchmark of describe: describes COUNT small modules, one process each, and
# times in the same run, round for round, over the same files:
#   a statically linked do-nothing program (the cost of a process);
#   the durable floor, scripts/describe_floor.cpp built here statically: the same I/O
#     made durable (the input read, an exclusive temporary, its bytes flushed, the
#     rename over FILE_ID.DIZ, the directory flushed), without describe's parsing;
#   `file -b` on each file.
# Then describe and the floor on one module in a directory of 4,000 files and in a
# directory of its own: with a description name that exists as spelt (one lstat, the
# directory is not read), and describe with a new name each run (the directory is read
# once, for another spelling of the name). The large directory costs the floor's I/O
# something too (the temporary and the rename in a large directory); describe's own
# share of it is the ratio of the two.
# Where strace is installed, it counts the directory reads (getdents64) of one run of
# each kind in the large directory: none for the existing name, one directory's worth
# for the new one.
# Prints milliseconds per file (best of ROUNDS) and the ratios; exits 1 when describe
# takes more than MAX_RATIO (1.2) times the durable floor, or when a run with an
# existing name reads the directory.
#
#   scripts/describe_bench.sh [DESCRIBE_BINARY] [COUNT] [ROUNDS]
#
# DESCRIBE_BINARY defaults to build-release/bin/describe; build it with
#   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release && cmake --build build-release --target describe
# BENCH_DIR: where the files are made (default $TMPDIR or /tmp; the disk it is on sets
# the cost of the flushes).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
describe=${1:-$root/build-release/bin/describe}
count=${2:-2000}
rounds=${3:-3}
cc=${CC:-cc}
cxx=${CXX:-c++}
max_ratio=${MAX_RATIO:-1.2}

[ -x "$describe" ] || { echo "describe_bench: no executable $describe" >&2; exit 2; }
[ -n "$(command -v file)" ] || { echo "describe_bench: 'file' is not installed" >&2; exit 2; }
describe=$(cd "$(dirname "$describe")" && pwd)/$(basename "$describe")

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/describe_bench.XXXXXX")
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

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* driver run COUNT PROGRAM ARGS...: "{}" in ARGS becomes the file name of the run,
   "{new}" a name that does not exist yet, removed again after the run, outside the
   time taken. Prints the milliseconds a run took on average. */
static int run(int count, int argc, char** argv) {
  static const char* const kinds[] = {"MOD", "XM", "S3M"};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  /* The children's output goes to a file of the scratch directory. */
  posix_spawn_file_actions_addopen(&fa, 1, "../children.out", O_WRONLY | O_CREAT | O_APPEND, 0600);
  char name[64], fresh[64];
  char* args[16];
  double total = 0;
  for (int i = 0; i < count; ++i) {
    snprintf(name, sizeof name, "SONG%04d.%s", i, kinds[i % 3]);
    snprintf(fresh, sizeof fresh, "NEW%d_%d.DIZ", (int)getpid(), i);
    int n = 0, made = 0;
    for (int a = 0; a < argc && n < 15; ++a) {
      if (strcmp(argv[a], "{}") == 0) {
        args[n++] = name;
      } else if (strcmp(argv[a], "{new}") == 0) {
        args[n++] = fresh;
        made = 1;
      } else {
        args[n++] = argv[a];
      }
    }
    args[n] = NULL;
    double t0 = now_ms();
    pid_t pid;
    if (posix_spawn(&pid, args[0], &fa, NULL, args, environ) != 0) return 1;
    int status;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fprintf(stderr, "driver: %s %s failed\n", args[0], args[1] ? args[1] : "");
      return 1;
    }
    total += now_ms() - t0;
    if (made && unlink(fresh) != 0) {
      fprintf(stderr, "driver: %s wrote no %s\n", args[0], fresh);
      return 1;
    }
  }
  printf("%.4f\n", total / count);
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
"$cxx" -std=c++20 -O2 -static -o "$work/floor" "$root/scripts/describe_floor.cpp"
file_bin=$(command -v file)

mkdir "$work/files"
cd "$work/files"
"$work/driver" gen "$count"
# One description of each kind, to show the run does real work.
"$describe" SONG0000.MOD && echo "describe SONG0000.MOD -> $(cat FILE_ID.DIZ)"
"$describe" SONG0001.XM && echo "describe SONG0001.XM  -> $(cat FILE_ID.DIZ)"
"$describe" SONG0002.S3M && echo "describe SONG0002.S3M -> $(cat FILE_ID.DIZ)"
"$work/floor" SONG0000.MOD FILE_ID.DIZ && echo "floor SONG0000.MOD    -> $(cat FILE_ID.DIZ)"
echo "file -b SONG0000.MOD -> $("$file_bin" -b SONG0000.MOD)"

# The same module in a directory of 4,000 files and in one of its own, each with its
# FILE_ID.DIZ already there.
mkdir "$work/large" "$work/alone"
(cd "$work/large" && "$work/driver" gen 4000)
cp SONG0000.MOD "$work/alone/"
for d in large alone; do (cd "$work/$d" && "$describe" SONG0000.MOD); done
[ "$(ls "$work/large" | wc -l)" = 4001 ] || { echo "describe_bench: the large directory is not 4,001 files" >&2; exit 2; }

best() { sort -g | head -1; }
declare -A times=()
series() {  # series LABEL DIRECTORY PROGRAM ARGS...: one round of LABEL, in DIRECTORY
  local label=$1 dir=$2
  shift 2
  times[$label]+="$(cd "$dir" && "$work/driver" run "$count" "$@") "
}
for ((r = 0; r < rounds; ++r)); do
  series noop "$work/files" "$work/noop" '{}'
  series floor "$work/files" "$work/floor" '{}' FILE_ID.DIZ
  series describe "$work/files" "$describe" '{}'
  series file "$work/files" "$file_bin" -b '{}'
  series large "$work/large" "$describe" SONG0000.MOD FILE_ID.DIZ
  series alone "$work/alone" "$describe" SONG0000.MOD FILE_ID.DIZ
  series floor_large "$work/large" "$work/floor" SONG0000.MOD FILE_ID.DIZ
  series floor_alone "$work/alone" "$work/floor" SONG0000.MOD FILE_ID.DIZ
  series large_new "$work/large" "$describe" SONG0000.MOD '{new}'
  series alone_new "$work/alone" "$describe" SONG0000.MOD '{new}'
done
t() { printf '%s\n' ${times[$1]} | best; }

echo "files: $count small modules (MOD, XM, S3M, 2048 bytes), one process each, best of $rounds rounds"
echo "directory: $work on $(df -T "$work" | awk 'NR == 2 { print $2 " (" $1 ")" }')"
printf '%-56s %8.3f ms/file\n' "static do-nothing program" "$(t noop)"
printf '%-56s %8.3f ms/file\n' "durable floor (read, temporary, 2 flushes, rename)" "$(t floor)"
printf '%-56s %8.3f ms/file\n' "describe" "$(t describe)"
printf '%-56s %8.3f ms/file\n' "file -b" "$(t file)"
printf '%-56s %8.3f ms/file\n' "describe, FILE_ID.DIZ there, 4,000 files" "$(t large)"
printf '%-56s %8.3f ms/file\n' "describe, FILE_ID.DIZ there, directory of its own" "$(t alone)"
printf '%-56s %8.3f ms/file\n' "durable floor, FILE_ID.DIZ there, 4,000 files" "$(t floor_large)"
printf '%-56s %8.3f ms/file\n' "durable floor, FILE_ID.DIZ there, directory of its own" "$(t floor_alone)"
printf '%-56s %8.3f ms/file\n' "describe, a new name each run, 4,000 files" "$(t large_new)"
printf '%-56s %8.3f ms/file\n' "describe, a new name each run, directory of its own" "$(t alone_new)"
awk -v d="$(t describe)" -v n="$(t noop)" -v fl="$(t floor)" -v f="$(t file)" \
  -v l="$(t large)" -v a="$(t alone)" -v ln="$(t large_new)" -v an="$(t alone_new)" \
  -v fll="$(t floor_large)" -v fla="$(t floor_alone)" \
  -v max="$max_ratio" 'BEGIN {
  printf "describe / durable floor:  %.2f (target <= %.2f)\n", d / fl, max;
  printf "describe / do-nothing:     %.2f\n", d / n;
  printf "file -b / describe:        %.2f\n", f / d;
  printf "existing name, 4,000 files / own directory: describe %.2f, floor %.2f\n", l / a, fll / fla;
  printf "new name, 4,000 files / own directory:      %.2f (the directory read for other spellings)\n", ln / an;
  missed = 0
  if (d / fl > max) { print "MISSED: describe / durable floor"; missed = 1 }
  exit missed }' || missed=1
if command -v strace >/dev/null 2>&1; then
  cd "$work/large"
  reads() {
    strace -f -e trace=getdents64 -o "$work/strace.out" "$describe" "$@" >/dev/null || return 1
    grep -c 'getdents64(' "$work/strace.out" || true
  }
  existing=$(reads SONG0000.MOD FILE_ID.DIZ) || existing=error
  new=$(reads SONG0000.MOD NEWNAME.DIZ) || new=error
  rm -f NEWNAME.DIZ
  echo "directory reads (getdents64) in the 4,000-file directory: existing name $existing, new name $new"
  [ "$existing" = 0 ] || { echo "MISSED: a name that exists as spelt reads its directory"; missed=1; }
else
  echo "(strace is not installed: the directory reads are not counted)"
fi
exit "${missed:-0}"
