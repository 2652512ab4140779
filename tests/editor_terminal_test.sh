#!/usr/bin/env bash
# The editor in a real terminal (tmux): open, type, Alt-X, the file on disk; the
# message box for a wrong command line; Ctrl-C ends without saving; a limited line
# pool keeps the lines that fitted.
set -euo pipefail

: "${BBS_BIN:?BBS_BIN must name the bin directory of the build}"
: "${BBS_SOURCE:=$(cd "$(dirname "$0")/.." && pwd)}"
# shellcheck source=/dev/null
source "$BBS_SOURCE/tests/tmux_lib.sh"

WORK=$(mktemp -d)
S="edterm$$"
trap 'tmx_kill "$S"; tmx_cleanup; rm -rf "$WORK"' EXIT
cd "$WORK"
fail_session=$S
bytes() { od -An -c "$1" | tr -s ' \n' ' '; }
# The pid of the editor on the pane's terminal.
editor_pid() {
  local tty
  tty=$(tmx display-message -p -t "$S" '#{pane_tty}') || return 1
  ps -t "${tty#/dev/}" -o pid=,comm= | awk '$2 == "editor" { print $1; exit }'
}
# True while the editor sleeps in a read of a whole buffer from its standard input
# (the file that Ctrl-K R reads), not in its poll for a key.
reads_stdin() {
  local pid nr fd buf count
  pid=$(editor_pid) && [ -n "$pid" ] || return 1
  read -r nr fd buf count _ <"/proc/$pid/syscall" 2>/dev/null || return 1
  [ "$fd" = 0x0 ] && [ "$((count))" -gt 1 ]
}

# 1. A new file: type two lines, leave with Alt-X.
tmx_start "$S" 80 25 "cd $WORK && $BBS_BIN/editor notes.txt; echo rc=\$? > rc"
# The editor is up when it has the terminal in its own mode (a new file shows nothing).
tmx_wait_program "$S" editor 60 || die "editor did not start"
tmx_send "$S" h e l l o Enter w o r l d
tmx_wait_for "$S" "world" 30 || die "typed text not shown"
tmx_send "$S" M-x
wait_until 60 test -s rc || true
[ "$(cat rc)" = "rc=0" ] || die "exit status $(cat rc 2>/dev/null)"
printf 'hello\r\nworld \032' >expected
cmp -s notes.txt expected || die "notes.txt holds $(bytes notes.txt)"
tmx_kill "$S"; rm -f rc

# 2. Esc after a short wait ends the editing too; an existing file keeps its lines.
printf 'one\r\nline two\r\n' >two.txt
tmx_start "$S" 80 25 "cd $WORK && $BBS_BIN/editor two.txt; echo rc=\$? > rc"
tmx_wait_screen "$S" editor "line two" 60 || die "file not shown"
tmx_send "$S" End Down End '!' Escape
wait_until 60 test -s rc || true
[ "$(cat rc)" = "rc=0" ] || die "exit status after Esc $(cat rc 2>/dev/null)"
printf 'one\r\nline two!\032' >expected
cmp -s two.txt expected || die "two.txt holds $(bytes two.txt)"
tmx_kill "$S"; rm -f rc

# 3. No parameter: the message box, one key, exit status 0.
tmx_start "$S" 80 25 "cd $WORK && $BBS_BIN/editor; echo rc=\$? > rc"
tmx_wait_screen "$S" editor "Missing file name" 60 || die "no message box"
tmx_wait_for "$S" "Start with one parameter!" 30 || die "second line missing"
tmx_send "$S" q
wait_until 60 test -s rc || true
[ "$(cat rc)" = "rc=0" ] || die "exit status after the box $(cat rc 2>/dev/null)"
tmx_kill "$S"; rm -f rc

# 4. Ctrl-C ends with 255 and leaves the file as it was.
printf 'kept line\r\n' >keep.txt
tmx_start "$S" 80 25 "cd $WORK && $BBS_BIN/editor keep.txt; echo rc=\$? > rc"
tmx_wait_screen "$S" editor "kept line" 60 || die "file not shown"
tmx_send "$S" x y z C-c
wait_until 60 test -s rc || true
[ "$(cat rc)" = "rc=255" ] || die "exit status after Ctrl-C $(cat rc 2>/dev/null)"
printf 'kept line\r\n' >expected
cmp -s keep.txt expected || die "keep.txt changed: $(bytes keep.txt)"
tmx_kill "$S"; rm -f rc

# 4b. Ctrl-C while Ctrl-K R reads what is typed (an empty name is standard input, here
# the terminal) ends at once with 255, the file as it was.
tmx_start "$S" 80 25 "cd $WORK && $BBS_BIN/editor keep.txt; echo rc=\$? > rc"
tmx_wait_screen "$S" editor "kept line" 60 || die "file not shown"
tmx_send "$S" C-k r
tmx_wait_for "$S" "VKLADANY SUBOR" 30 || die "no insert prompt"
tmx_send "$S" Enter
wait_until 30 reads_stdin || die "the editor does not read standard input after Ctrl-K R Enter"
tmx_send "$S" -l "typed"
tmx_send "$S" C-c
wait_until 60 test -s rc || true
[ "$(cat rc 2>/dev/null)" = "rc=255" ] || die "Ctrl-C during the standard input read: $(cat rc 2>/dev/null)"
cmp -s keep.txt expected || die "keep.txt changed after Ctrl-C in the read: $(bytes keep.txt)"
tmx_kill "$S"; rm -f rc

# 5. A line pool of two records: the load keeps two lines, the save writes them.
printf 'p1\r\np2\r\np3\r\np4\r\n' >pool.txt
tmx_start "$S" 80 25 "cd $WORK && BBS_POOL_LIMIT=2 $BBS_BIN/editor pool.txt; echo rc=\$? > rc"
tmx_wait_screen "$S" editor "p2" 60 || die "file not shown with a small pool"
tmx_send "$S" M-x
wait_until 60 test -s rc || true
[ "$(cat rc)" = "rc=0" ] || die "exit status with a small pool $(cat rc 2>/dev/null)"
printf 'p1\r\np2\032' >expected
cmp -s pool.txt expected || die "pool.txt holds $(bytes pool.txt)"

echo "editor terminal tests passed"
