#!/usr/bin/env bash
# The terminal goes away (tmux kills the session: SIGHUP) while the editor holds
# unsaved typing: the document is in "NAME.save", the file itself is untouched.
# SIGTERM does the same.
set -euo pipefail

: "${BBS_BIN:?BBS_BIN must name the bin directory of the build}"
: "${BBS_SOURCE:=$(cd "$(dirname "$0")/.." && pwd)}"
# shellcheck source=/dev/null
source "$BBS_SOURCE/tests/tmux_lib.sh"

WORK=$(mktemp -d)
S="edhup$$"
trap 'tmx_kill "$S"; tmx_cleanup; rm -rf "$WORK"' EXIT
cd "$WORK"
bytes() { od -An -c "$1" | tr -s ' \n' ' '; }

wait_for_file() {
  for _ in $(seq 50); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}

printf 'first\r\nsecond\r\n' >doc.txt
# No leak check at the exit after the hangup: on a loaded machine LeakSanitizer's thread
# stop can hang for ever in a process whose terminal is gone.
tmx_start "$S" 80 25 "cd $WORK && ASAN_OPTIONS=detect_leaks=0 $BBS_BIN/editor doc.txt"
tmx_wait_screen "$S" editor "second" 10 || die "file not shown"
tmx_send "$S" N E W Enter
sleep 0.5
tmx_kill "$S"
wait_for_file doc.txt.save || die "no doc.txt.save after the hangup"
sleep 0.2
printf 'NEW\r\nfirst\r\nsecond\032' >expected
cmp -s doc.txt.save expected || die "doc.txt.save holds $(bytes doc.txt.save)"
printf 'first\r\nsecond\r\n' >expected
cmp -s doc.txt expected || die "doc.txt changed: $(bytes doc.txt)"

rm -f doc.txt.save
tmx_start "$S" 80 25 "cd $WORK && sh -c 'echo \$\$ > pid; exec $BBS_BIN/editor doc.txt'"
tmx_wait_screen "$S" editor "second" 10 || die "file not shown the second time"
tmx_send "$S" Z
sleep 0.3
kill -TERM "$(cat pid)"
wait_for_file doc.txt.save || die "no doc.txt.save after SIGTERM"
sleep 0.2
printf 'Zfirst\r\nsecond\032' >expected
cmp -s doc.txt.save expected || die "doc.txt.save after SIGTERM holds $(bytes doc.txt.save)"

echo "editor hangup tests passed"
