#!/usr/bin/env bash
# The terminal goes away (tmux kills the session: SIGHUP) while the editor holds
# unsaved typing: the document is in "NAME.save", the file itself is untouched.
# SIGTERM does the same. On a full disk (a small tmpfs in a mount namespace of the
# test's own) the cut copy is kept as NAME.save.partial and no other file is left.
set -euo pipefail

: "${BBS_BIN:?BBS_BIN must name the bin directory of the build}"
: "${BBS_SOURCE:=$(cd "$(dirname "$0")/.." && pwd)}"
# shellcheck source=/dev/null
source "$BBS_SOURCE/tests/tmux_lib.sh"

# True when process $1 has ended (a zombie not yet reaped has too).
ended() { ! ps -o stat= -p "$1" 2>/dev/null | grep -qv '^Z'; }

# The full-disk case, run by the script itself in a private mount namespace (below),
# with a tmux server of that namespace: "$2" is the directory to mount the disk on.
if [ "${1:-}" = --full-disk ]; then
  DISK=$2
  S="edfull$$"
  trap 'tmx_kill "$S"; tmx_cleanup; umount "$DISK" 2>/dev/null || true' EXIT
  mount -t tmpfs -o size=128k tmpfs "$DISK" || die "cannot mount a small tmpfs"
  cd "$DISK"
  for i in $(seq 500); do printf '%079d\r\n' "$i"; done >doc.txt
  cp doc.txt ../original
  tmx_start "$S" 80 25 "cd $DISK && sh -c 'echo \$\$ > ../pid; exec env ASAN_OPTIONS=detect_leaks=0 $BBS_BIN/editor doc.txt'"
  tmx_wait_screen "$S" editor "0000000001" 60 || die "full disk: the file not shown"
  # About 10 KB left: the copy of 40 KB starts and finds no more room.
  avail=$(($(stat -f -c '%a * %S' .)))
  dd if=/dev/zero of=filler bs=1024 count=$((avail / 1024 - 10)) 2>/dev/null
  tmx_send "$S" X
  tmx_wait_for "$S" "X0000000" 30 || die "full disk: X not typed"
  tmx_kill "$S"
  pid=$(cat ../pid)
  wait_until 60 ended "$pid" || die "full disk: the editor did not end"
  [ -s doc.txt.save.partial ] || fail "full disk: no doc.txt.save.partial: $(ls -A | tr '\n' ' ')"
  [ "$(ls -A | tr '\n' ' ')" = "doc.txt doc.txt.save.partial filler " ] ||
    fail "full disk: the names are $(ls -A | tr '\n' ' ')"
  # The first line, 79 characters, took the X in front and lost its last character.
  [ "$(head -c 81 doc.txt.save.partial)" = "$(printf 'X%078d\r\n' 0)" ] ||
    fail "full disk: the copy starts $(head -c 81 doc.txt.save.partial | od -c | head -2)"
  [ "$(stat -c %s doc.txt.save.partial)" -lt 40000 ] || fail "full disk: the copy is whole"
  cmp -s doc.txt ../original || fail "full disk: doc.txt changed"
  finish
fi

WORK=$(mktemp -d)
S="edhup$$"
trap 'tmx_kill "$S"; tmx_cleanup; rm -rf "$WORK"' EXIT
cd "$WORK"
bytes() { od -An -c "$1" | tr -s ' \n' ' '; }

# The editor's rows 1 to 4, joined by "|": the document as it shows it from row 2.
top_rows() { tmx_capture "$S" | head -n 4 | sed 's/ *$//' | tr '\n' '|'; }
rows_are() { [ "$(top_rows)" = "$1" ]; }

printf 'first\r\nsecond\r\n' >doc.txt
# No leak check at the exit after the hangup: on a loaded machine LeakSanitizer's thread
# stop can hang for ever in a process whose terminal is gone.
tmx_start "$S" 80 25 "cd $WORK && sh -c 'echo \$\$ > pid; exec env ASAN_OPTIONS=detect_leaks=0 $BBS_BIN/editor doc.txt'"
tmx_wait_screen "$S" editor "second" 60 || die "file not shown"
tmx_send "$S" N E W Enter
wait_until 30 rows_are "|NEW|first|second|" || die "NEW and Enter not typed: $(top_rows)"
tmx_kill "$S"
# The rescue copy is whole once the editor has ended.
wait_until 60 ended "$(cat pid)" || die "the editor did not end after the hangup"
[ -e doc.txt.save ] || die "no doc.txt.save after the hangup"
printf 'NEW\r\nfirst\r\nsecond\032' >expected
cmp -s doc.txt.save expected || die "doc.txt.save holds $(bytes doc.txt.save)"
printf 'first\r\nsecond\r\n' >expected
cmp -s doc.txt expected || die "doc.txt changed: $(bytes doc.txt)"

rm -f doc.txt.save pid
tmx_start "$S" 80 25 "cd $WORK && sh -c 'echo \$\$ > pid; exec $BBS_BIN/editor doc.txt'"
tmx_wait_screen "$S" editor "second" 60 || die "file not shown the second time"
tmx_send "$S" Z
wait_until 30 rows_are "|Zfirst|second||" || die "Z not typed: $(top_rows)"
kill -TERM "$(cat pid)"
wait_until 60 ended "$(cat pid)" || die "the editor did not end after SIGTERM"
[ -e doc.txt.save ] || die "no doc.txt.save after SIGTERM"
printf 'Zfirst\r\nsecond\032' >expected
cmp -s doc.txt.save expected || die "doc.txt.save after SIGTERM holds $(bytes doc.txt.save)"

if [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null; then
  mkdir "$WORK/disk"
  unshare -m --propagation private bash "$BBS_SOURCE/tests/editor_hangup_test.sh" --full-disk "$WORK/disk" || die "the full-disk case failed"
else
  echo "SKIP: the full-disk case needs root and a mount namespace"
fi

echo "editor hangup tests passed"
