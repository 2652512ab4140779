#!/usr/bin/env bash
# The editor program when its file changes on disk while it is open, in tmux: the file
# appended to by another process, swapped by another user for a link to a root-only
# file or for a dangling link. The first Esc writes nothing and says so on row 25, the
# second replaces the name itself with a regular file; a link's target is never
# touched or created. Also: the backup of a lossy load when another user has taken
# NAME.bak to NAME.bak.9, the load notice on row 25 after a screen of lone LFs, and the
# line ceiling ending a file of ten million empty lines in "Loaded in part".
set -euo pipefail

: "${BBS_BIN:?BBS_BIN must name the bin directory of the build}"
: "${BBS_SOURCE:=$(cd "$(dirname "$0")/.." && pwd)}"
# shellcheck source=/dev/null
source "$BBS_SOURCE/tests/tmux_lib.sh"
tmx_require || exit 0

WORK=$(mktemp -d)
S="edchg$$"
trap 'tmx_kill "$S"; tmx_cleanup; rm -rf "$WORK"' EXIT
cd "$WORK"
# Another user may make and remove names here; no sticky bit, so no kernel rule about
# links in shared directories stands in for the editor's own checks.
chmod 0777 "$WORK"
fail_session=$S
root=$([ "$(id -u)" = 0 ] && echo yes || echo no)
as_other() {
  if [ "$root" = yes ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups sh -c "$1"
  else
    sh -c "$1"
  fi
}
bytes() { od -An -c "$1" | tr -s ' \n' ' '; }
row25() { tmx_capture "$S" | sed -n 25p; }

# Starts the editor on $1 and waits for $2 on its screen.
start_editor() {
  tmx_start "$S" 80 25 "cd $WORK && ASAN_OPTIONS=detect_leaks=0 ${3:-} $BBS_BIN/editor $1"
  tmx_wait_screen "$S" editor "$2" 60 || die "$1: the editor did not show $2"
}
# Esc, then waits for row 25 to say the file changed on disk.
esc_refused() {
  tmx_send "$S" Escape
  tmx_wait_for "$S" "$1 changed on disk: Esc/F2 again saves over it, Ctrl-C quits unsaved" 30 ||
    die "$1: the first Esc did not say the file changed"
}
esc_saves() {
  tmx_send "$S" Escape
  [ "$(tmx_run_status "$S" 60)" = 0 ] || die "$1: the second Esc did not save and end"
  tmx_kill "$S"
}

# --- Appended to by another process ---------------------------------------------------
printf 'abc\r\n' >app.txt
start_editor app.txt abc
tmx_send "$S" X
tmx_wait_for "$S" Xabc 30 || die "X not typed"
printf 'more\r\n' >>app.txt
esc_refused app.txt
printf 'abc\r\nmore\r\n' | cmp -s - app.txt || fail "app.txt written at the first Esc: $(bytes app.txt)"
esc_saves app.txt
printf 'Xabc\032' | cmp -s - app.txt || fail "app.txt not saved over: $(bytes app.txt)"

# --- Swapped for links by another user ------------------------------------------------
for target in victim made; do
  printf 'root only' >victim
  chmod 0600 victim
  printf 'doc\r\n' >swap.txt
  start_editor swap.txt doc
  tmx_send "$S" Y
  tmx_wait_for "$S" Ydoc 30 || die "Y not typed"
  as_other "rm -f swap.txt && ln -s $target swap.txt" || die "the other user could not swap the file"
  esc_refused swap.txt
  [ "$(readlink swap.txt)" = "$target" ] || fail "$target: the link was replaced at the first Esc"
  [ "$(cat victim)" = "root only" ] || fail "$target: victim written at the first Esc"
  [ ! -e made ] || fail "$target: the dangling link's target was created"
  esc_saves swap.txt
  [ -f swap.txt ] && [ ! -L swap.txt ] || fail "$target: swap.txt is no regular file"
  printf 'Ydoc\032' | cmp -s - swap.txt || fail "$target: swap.txt holds $(bytes swap.txt)"
  [ "$(cat victim)" = "root only" ] || fail "$target: victim written"
  [ "$(stat -c %a:%U victim)" = 600:$(id -un) ] || fail "$target: victim became $(stat -c %a:%U victim)"
  [ ! -e made ] || fail "$target: the dangling link's target was created"
  rm -f swap.txt made
done

# --- NAME.bak to NAME.bak.9 taken by another user --------------------------------------
for i in $(seq 40); do echo "line $i of a Linux text file"; done >log.txt
cp log.txt original
as_other "echo theirs >log.txt.bak; for n in 1 2 3 4 5 6 7 8 9; do ln -s nowhere log.txt.bak.\$n; done" ||
  die "the other user could not take the backup names"
ls -A >taken
start_editor log.txt "Loaded in part: the first save keeps the file as log.txt.bak.XXXXXX"
tmx_send "$S" F2
tmx_wait_gone "$S" "log.txt.bak.XXXXXX" 30 || die "F2 did not name the backup"
backup=$(row25 | sed -n 's/.*keeps the file as \(log\.txt\.bak\.[A-Za-z0-9]\{6\}\) *$/\1/p')
[ -n "$backup" ] || die "row 25 named no random backup: $(row25)"
tmx_send "$S" Escape
[ "$(tmx_run_status "$S" 60)" = 0 ] || fail "log.txt: status"
tmx_kill "$S"
cmp -s original "$backup" || fail "$backup does not hold the original"
[ "$(ls -A | grep -c '^log\.txt\.bak')" = 11 ] || fail "backups: $(ls -A | grep '^log\.txt\.bak' | tr '\n' ' ')"
[ "$(cat log.txt.bak)" = theirs ] || fail "log.txt.bak was written"
[ ! -e nowhere ] || fail "a link's target was created"

# --- The load notice after a screen of lone LFs ---------------------------------------
printf 'x\n%.0s' $(seq 60) >lf.txt
start_editor lf.txt "Loaded in part"
[ "$(row25 | sed 's/ *$//')" = "Loaded in part: the first save keeps the file as lf.txt.bak" ] ||
  fail "row 25 after the LF screen: $(row25)"
[ "$(tmx_capture "$S" | sed -n 3p | tr -d ' ')" = "" ] || fail "the LFs moved text to row 3"
tmx_send "$S" C-c
tmx_wait_idle "$S" 60 || fail "Ctrl-C did not end the editor"
tmx_kill "$S"

# --- The line ceiling ------------------------------------------------------------------
head -c 10000000 /dev/zero | tr '\0' '\r' >cr.txt
start_editor cr.txt "Loaded in part" BBS_POOL_LIMIT=5000
tmx_send "$S" C-c
tmx_wait_idle "$S" 60 || fail "Ctrl-C did not end the editor"
tmx_kill "$S"
# With no limit given, the default ceiling stops the load well before ten million.
start_editor cr.txt "Loaded in part" ""
tmx_send "$S" C-c
tmx_wait_idle "$S" 60 || fail "Ctrl-C did not end the editor"
tmx_kill "$S"
[ "$(stat -c %s cr.txt)" = 10000000 ] || fail "cr.txt changed"

finish "editor change tests passed"
