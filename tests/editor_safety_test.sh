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

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
chmod 0777 "$WORK"
root=$([ "$(id -u)" = 0 ] && echo yes || echo no)

# Runs the editor on $1 with the keys $2 typed after a second; the terminal's output
# goes to "screen", the exit status to "status". Any further words run it as that
# command prefix (setpriv ...).
edit_with_keys() {
  local name=$1 keys=$2
  shift 2
  local status=0
  (sleep 1; printf '%b' "$keys"; sleep 2) |
    timeout 20 "$@" script -qec "ASAN_OPTIONS=detect_leaks=0 $EDITOR_BIN '$name'" /dev/null \
      >screen 2>&1 || status=$?
  echo "$status" >status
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
(sleep 1; printf 'Z'; sleep 10) 2>/dev/null |
  timeout 40 script -qec "echo \$\$ >pid; exec env ASAN_OPTIONS=detect_leaks=0 $EDITOR_BIN doc.txt" \
    /dev/null >screen 2>&1 &
runner=$!
for _ in $(seq 50); do [ -s pid ] && break; sleep 0.1; done
sleep 2
kill -TERM "$(cat pid)"
for _ in $(seq 50); do [ -s doc.txt.save.1 ] && break; sleep 0.1; done
kill "$runner" 2>/dev/null || true
wait "$runner" 2>/dev/null || true
[ "$(cat victim)" = "keep me" ] || die "the link's target was written"
[ "$(readlink doc.txt.save)" = victim ] || die "the planted link was replaced"
printf 'Zdoc\032' | cmp -s - doc.txt.save.1 || die "no rescue copy in doc.txt.save.1"
printf 'doc\r\n' | cmp -s - doc.txt || die "doc.txt changed"

echo "editor safety tests passed"
