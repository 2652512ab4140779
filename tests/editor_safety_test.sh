#!/usr/bin/env bash
# The editor program on files it must not lose: a FIFO, a directory and an unreadable
# file are not edited (the fatal report, status 5, nothing written, never a wait); an
# LF-only text file that the load cuts is kept in NAME.bak before Esc saves; a hard link
# and another user's group-shared file keep their links and owner; SIGTERM with a link
# planted at NAME.save leaves the link's target alone. The program runs on a terminal
# of its own made by script(1).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"

: "${BBS_BIN:?BBS_BIN must name the bin directory of the build}"
EDITOR_BIN="$BBS_BIN/editor"
command -v script >/dev/null || { echo "SKIP: no script(1)"; exit 0; }

# The cases run as an unprivileged user run a copy of the editor that user can reach
# (the build may lie under a directory only its owner enters), in a work directory
# beside it; the keys go through the FIFO in CTL, which also holds the editor's pid.
reachable_copy REACH "$EDITOR_BIN" || die "no copy of the editor for an ordinary user"
NOBODY_EDITOR="$REACH/editor"
WORK="$REACH/work"
CTL="$REACH/ctl"
mkdir "$WORK" "$CTL"
chmod 0777 "$WORK" "$CTL"
cd "$WORK"
mkfifo "$CTL/keys"
root=$([ "$(id -u)" = 0 ] && echo yes || echo no)

# True when process $1 has ended (or is a zombie not yet reaped).
ended() { ! ps -o stat= -p "$1" 2>/dev/null | grep -qv '^Z'; }
# True when the editor (its pid in CTL/pid) waits for keys: it runs and holds its
# terminal in its own mode, no line editing, no echo; keys typed from then on are its.
editor_waits() {
  local pid tty modes
  pid=$(cat "$CTL/pid" 2>/dev/null) && [ -n "$pid" ] || return 1
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = editor ] || return 1
  tty=$(readlink "/proc/$pid/fd/0" 2>/dev/null) || return 1
  modes=" $(stty -F "$tty" -a 2>/dev/null | tr '\n;' '  ') "
  case $modes in *" -icanon "*) ;; *) return 1 ;; esac
  case $modes in *" -echo "*) ;; *) return 1 ;; esac
}
# Ready for keys, or gone (a file it does not edit ends it at once).
editor_waits_or_ended() { editor_waits || ended "$1"; }

# Starts the editor (the program $1) on $2 under script(1) in the background, its
# terminal's output in "screen", its keys from the FIFO CTL/keys held open on fd 3;
# further words run it through that command prefix (setpriv ...). Sets runner.
start_editor() {
  local program=$1 name=$2
  shift 2
  rm -f "$CTL/pid"
  timeout 60 "$@" script -qec "echo \$\$ >$CTL/pid; exec env ASAN_OPTIONS=detect_leaks=0 $program '$name'" \
    /dev/null <"$CTL/keys" >screen 2>&1 &
  runner=$!
  exec 3>"$CTL/keys"
}
# After the keys: waits for the run to end, closes the keys; the status goes to "status".
finish_editor() {
  local status=0
  wait_until 60 ended "$runner" || echo "the editor run did not end" >&2
  exec 3>&-
  wait "$runner" || status=$?
  echo "$status" >status
}

# Runs the editor on $1 and types the keys $2 once it waits for them (or has ended);
# the terminal's output goes to "screen", the exit status to "status". Any further
# words run it as that command prefix (setpriv ...), on the reachable copy.
edit_with_keys() {
  local name=$1 keys=$2 program=$EDITOR_BIN
  shift 2
  [ $# = 0 ] || program=$NOBODY_EDITOR
  start_editor "$program" "$name" "$@"
  wait_until 60 editor_waits_or_ended "$runner" || echo "$name: the editor never waited for keys" >&2
  # In a subshell: when the editor has ended, nobody reads the FIFO (SIGPIPE).
  (printf '%b' "$keys" >&3) 2>/dev/null || true
  finish_editor
}
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)

# --- Not edited: the report, status 5, the thing unchanged --------------------------
: >screen
: >status
mkfifo pipe.txt
mkdir dir.txt
printf 'secret\r\n' >unreadable.txt
chmod 0200 unreadable.txt
cases="pipe.txt dir.txt"
if [ "$root" = yes ]; then
  chown 65534:65534 unreadable.txt
  cases="$cases unreadable.txt"
fi
for name in $cases; do
  prefix=()
  [ "$name" = unreadable.txt ] && prefix=("${as_nobody[@]}")
  before=$(ls -A)
  start=$(date +%s)
  edit_with_keys "$name" 'x\033' "${prefix[@]}"
  [ $(($(date +%s) - start)) -lt 15 ] || die "$name: the editor waited"
  [ "$(cat status)" = 5 ] || die "$name: status $(cat status), not 5"
  grep -q "Runtime error 5 at open $name\." screen || die "$name: no report: $(tr -d '\033' <screen)"
  [ "$(ls -A)" = "$before" ] || die "$name: names changed: $(ls -A)"
done
[ -p pipe.txt ] || die "pipe.txt is no FIFO any more"
[ -d dir.txt ] || die "dir.txt is no directory any more"
chmod 0600 unreadable.txt
printf 'secret\r\n' | cmp -s - unreadable.txt || die "unreadable.txt changed"

# --- A lossy load: the backup first, named on row 25 ---------------------------------
for i in $(seq 40); do echo "line $i of a Linux text file"; done >log.txt
cp log.txt original
edit_with_keys log.txt '\033'
[ "$(cat status)" = 0 ] || die "log.txt: status $(cat status)"
grep -q "keeps the file as log.txt.bak" screen || die "row 25 named no backup"
cmp -s original log.txt.bak || die "log.txt.bak does not hold the original"
[ "$(wc -c <log.txt)" -lt "$(wc -c <original)" ] || die "log.txt was not saved cut"
# A whole load makes none.
printf 'a\r\nb\r\n' >clean.txt
edit_with_keys clean.txt '\033'
[ ! -e clean.txt.bak ] || die "a whole load made a backup"

# --- Hard links, owner and group -----------------------------------------------------
printf 'abc\r\n' >linked.txt
ln linked.txt other.txt
edit_with_keys linked.txt 'x\033'
printf 'xabc\032' | cmp -s - other.txt || die "the other hard link kept the old text"
[ "$(stat -c %h linked.txt)" = 2 ] || die "the hard link was parted"
if [ "$root" = yes ]; then
  printf 'abc\r\n' >shared.txt
  chown daemon:daemon shared.txt
  chmod 0664 shared.txt
  edit_with_keys shared.txt 'x\033' setpriv --reuid=65534 --regid=65534 --groups=1
  [ "$(cat status)" = 0 ] || die "shared.txt: status $(cat status)"
  printf 'xabc\032' | cmp -s - shared.txt || die "shared.txt not saved"
  [ "$(stat -c %U:%G:%a shared.txt)" = daemon:daemon:664 ] ||
    die "shared.txt became $(stat -c %U:%G:%a shared.txt)"
fi

# --- SIGTERM beside a planted link at NAME.save --------------------------------------
printf 'keep me' >victim
printf 'doc\r\n' >doc.txt
ln -s victim doc.txt.save
start_editor "$EDITOR_BIN" doc.txt
wait_until 60 editor_waits_or_ended "$runner" || die "doc.txt: the editor never waited for keys"
printf 'Z' >&3
wait_until 60 grep -qaF Zdoc screen || die "doc.txt: Z not shown: $(tr -d '\033' <screen)"
kill -TERM "$(cat "$CTL/pid")"
finish_editor
[ "$(cat victim)" = "keep me" ] || die "the link's target was written"
[ "$(readlink doc.txt.save)" = victim ] || die "the planted link was replaced"
printf 'Zdoc\032' | cmp -s - doc.txt.save.1 || die "no rescue copy in doc.txt.save.1"
printf 'doc\r\n' | cmp -s - doc.txt || die "doc.txt changed"

echo "editor safety tests passed"
