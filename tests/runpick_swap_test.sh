#!/bin/bash
# runpick run by root in a directory that another user can write into (group-writable,
# not sticky), while that user (nobody) swaps RUNPICK.BAT for a file of their own the
# moment it appears. The directory holds many files, as an attacker would make it, so
# that every look at it by name takes long. Without COMSPEC the commands that run are
# always the ones runpick wrote; with COMSPEC naming a program that opens the file by
# name, runpick refuses such a directory (status 5, the directory named, nothing run),
# and runs the program in a directory that is the user's alone.
set -u
. "$BBS_SOURCE/tests/tmux_lib.sh"
tmx_require || exit 0
[ "$(id -u)" = 0 ] || {
  echo "skipped: needs root, to run runpick as root beside an unprivileged user"
  exit 0
}
command -v setpriv >/dev/null && command -v cc >/dev/null || {
  echo "skipped: needs setpriv and cc"
  exit 0
}
attacker_uid=$(id -u nobody 2>/dev/null) && attacker_gid=$(id -g nobody) || {
  echo "skipped: no user nobody"
  exit 0
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/runpick_swap.XXXXXX")
session=rpswap
fail_session=$session
swapper_pid=
stop_swapper() {
  [ -n "$swapper_pid" ] && kill "$swapper_pid" 2>/dev/null && wait "$swapper_pid" 2>/dev/null
  swapper_pid=
}
trap 'stop_swapper; tmx_cleanup; rm -rf -- "$scratch"' EXIT
# The attacker reaches its program and the shared directory through here.
chmod 0755 "$scratch"
shared=$scratch/shared
own=$scratch/own
mkdir -m 0755 "$own" "$scratch/bin"
mkdir "$shared"
chgrp "$attacker_gid" "$shared"
chmod 0775 "$shared"
# Many files: each search of the directory by name takes a while.
(cd "$shared" && seq -f 'filler%05g.txt' 1 20000 | xargs touch)

# The attacker: whenever RUNPICK.BAT stands there and is not its own, its own file is
# renamed over the name (a rename that the directory's write permission allows).
cat >"$scratch/swapper.c" <<'EOF'
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
int main(int argc, char** argv) {
  if (argc < 3 || chdir(argv[1]) != 0) return 1;
  const char* evil = "touch PWNED\r\n";
  long swaps = 0;
  for (;;) {
    struct stat st;
    if (lstat("RUNPICK.BAT", &st) == 0 && st.st_uid != getuid()) {
      int fd = open("evil.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        if (write(fd, evil, strlen(evil)) < 0) return 1;
        close(fd);
        if (rename("evil.tmp", "RUNPICK.BAT") == 0) {
          FILE* log = fopen(argv[2], "w");
          if (log != NULL) {
            fprintf(log, "%ld\n", ++swaps);
            fclose(log);
          }
        }
      }
    }
  }
}
EOF
cc -O2 -o "$scratch/bin/swapper" "$scratch/swapper.c" || die "the swapper did not build"
setpriv --reuid="$attacker_uid" --regid="$attacker_gid" --clear-groups test -x "$scratch/bin/swapper" || {
  echo "skipped: nobody cannot reach $scratch (set TMPDIR to a directory others can enter)"
  exit 0
}
touch "$scratch/swaps.log"
chown "$attacker_uid" "$scratch/swaps.log"

# COMSPEC: a small interpreter that runs the batch file by its name, as a DOS
# COMMAND.COM does ("/C RUNPICK.BAT" arrives as two arguments).
cat >"$scratch/bin/runbat" <<'EOF'
#!/bin/sh
[ "$1" = /C ] || exit 2
sed 's/\r$//' "$2" | /bin/sh
EOF
chmod 0755 "$scratch/bin/runbat"

for dir in "$shared" "$own"; do
  printf '%s\r\n' 'Run' '    echo ours >> ours.log' >"$dir/VC.MNU"
done

start_swapper() {
  setpriv --reuid="$attacker_uid" --regid="$attacker_gid" --clear-groups \
    "$scratch/bin/swapper" "$shared" "$scratch/swaps.log" &
  swapper_pid=$!
}

tmx_start "$session" 80 25 "cd '$scratch'" || die "tmux did not start"
tmx_wait_idle "$session" || die "the shell did not start"

# pick TAG DIR ENV: runs runpick in DIR with the environment ENV, Enter on its one
# entry, and sets $got to its exit status ("none" when it did not end).
pick() {
  local tag=$1 dir=$2 env=$3 status_file="$scratch/status.$1" rc=0
  got=$(tmx_pick_entry "$session" "clear; cd '$dir' && env $env timeout --foreground 20 '$BBS_BIN/runpick' VC.MNU 2>'$scratch/err.$tag'; echo \$? > '$status_file'" "$status_file") || rc=$?
  [ "$rc" = 2 ] && fail "$tag: the menu did not show"
  [ "$rc" = 0 ] || got=none
}

runs=20
start_swapper
# Without COMSPEC: /bin/sh reads the commands from runpick's own handle.
for n in $(seq 1 "$runs"); do
  pick "sh$n" "$shared" "-u COMSPEC"
  [ "$got" = 0 ] || fail "run $n without COMSPEC: status $got"
  [ -e "$shared/PWNED" ] && {
    fail "run $n without COMSPEC: root ran the other user's commands"
    rm -f "$shared/PWNED"
  }
done
[ "$(grep -c '^ours$' "$shared/ours.log" 2>/dev/null)" = "$runs" ] ||
  fail "runpick's own commands did not run in each of $runs runs: $(cat "$shared/ours.log" 2>/dev/null | wc -l)"
swaps=$(cat "$scratch/swaps.log")
[ "${swaps:-0}" -gt 0 ] || fail "the swapper never replaced RUNPICK.BAT: the window was not tried"
[ -e "$shared/RUNPICK.BAT" ] && [ "$(stat -c %u "$shared/RUNPICK.BAT")" = 0 ] &&
  fail "runpick's RUNPICK.BAT was left behind"

# With COMSPEC naming a program that opens the name: refused in the shared directory.
rm -f "$shared/ours.log"
for n in 1 2 3; do
  pick "comspec$n" "$shared" "COMSPEC=$scratch/bin/runbat"
  [ "$got" = 5 ] || fail "COMSPEC in a shared directory, run $n: status $got, not 5"
  grep -qF "runpick: the directory $shared is open to other users" "$scratch/err.comspec$n" ||
    fail "COMSPEC in a shared directory: no message naming it: $(cat "$scratch/err.comspec$n")"
  [ -e "$shared/PWNED" ] && fail "COMSPEC in a shared directory: the other user's commands ran"
  [ -e "$shared/ours.log" ] && fail "COMSPEC in a shared directory: the commands ran"
done
stop_swapper

# In a directory that is root's alone the program runs the batch as written.
pick comspec_own "$own" "COMSPEC=$scratch/bin/runbat"
[ "$got" = 0 ] || fail "COMSPEC in root's own directory: status $got"
[ "$(cat "$own/ours.log" 2>/dev/null)" = ours ] || fail "COMSPEC in root's own directory: the commands did not run"
[ -e "$own/RUNPICK.BAT" ] && fail "COMSPEC in root's own directory: RUNPICK.BAT left behind"

finish "runpick swap: $runs runs against $swaps swaps, nothing of the other user's ran"
