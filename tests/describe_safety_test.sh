#!/usr/bin/env bash
# describe on a shared system: a link planted at the description file is replaced and
# its target never written or created; a FIFO as the input or as the description file
# is refused at once with status 5; an input that ends early, or a file-size limit,
# leaves the created, empty or partly written description file that the readers'
# order gives; a read-only description file, and one in a directory that takes no new
# file, are refused for root and for an ordinary user alike. A description file that
# the user names and that leads to a device or an open descriptor (/dev/stdout,
# /dev/fd/1, /dev/null, a terminal) is written through, never replaced; a link at the
# default FILE_ID.DIZ is replaced whatever it leads to.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LC_ALL=C
bin=${BBS_BIN:?}/describe
work=$(mktemp -d "${TMPDIR:-/tmp}/describe_safety.XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"; test_cleanup' EXIT
cd "$work" || exit 1
: > empty.in
zeros() { printf "%0${1}d" 0 | tr 0 '\000'; }

# run_describe ARGS...: runs it with a deadline (124 when it hangs), keeps the status
# in $code and standard error in err.txt.
run_describe() {
  timeout 10 "$bin" "$@" > "$work/out.txt" 2> "$work/err.txt" < "$work/empty.in"
  code=$?
}

# has_bytes NAME PRINTF-FORMAT: NAME is an ordinary file of its own holding exactly those.
has_bytes() {
  [ -f "$1" ] && [ ! -L "$1" ] || { fail "$1 is no ordinary file"; return; }
  [ "$(stat -c %h "$1")" = 1 ] || fail "$1 has $(stat -c %h "$1") names"
  printf "$2" > expected.bin
  cmp -s "$1" expected.bin || fail "$1: got $(od -c "$1" | head -3)"
}

printf 'Funky Beat\0\0\0\0\0\0\0\0\0\0M.K.' > SONG.MOD
{ printf 'RIFF'; zeros 38 | tr '\0' 'x'; printf 'Logo\0Firma\0rest'; } > LOGO.CDR
printf 'victim bytes\r\nsecond line\n' > victim.orig

# --- Devices and descriptors (run by private_dev.sh, under a scratch /dev) ---
# A description file that the user names and that leads to a character device or an
# open descriptor is written through as `cat >` writes it, never replaced; a link at
# the default FILE_ID.DIZ is replaced whatever it points at.
devices_intact() {
  [ -L /dev/stdout ] && [ -L /dev/fd ] && [ -c /dev/null ] && [ -c /dev/tty ] ||
    fail "$1: the scratch /dev changed: $(ls -l /dev/stdout /dev/null /dev/tty 2>&1 | tr '\n' ' ')"
}
device_rows() {
  local name via row
  # NAME the user gives | where standard output goes (file, pipe)
  while IFS='|' read -r name via; do
    row="$name with standard output to a $via"
    rm -f out.txt piped.txt
    if [ "$via" = file ]; then
      printf 'old and longer than the description' > out.txt
      timeout 10 "$bin" SONG.MOD "$name" > out.txt 2> err.txt < empty.in
      code=$?
    else
      timeout 10 "$bin" SONG.MOD "$name" 2> err.txt < empty.in | cat > piped.txt
      code=${PIPESTATUS[0]}
      mv piped.txt out.txt
    fi
    [ "$code" = 0 ] || fail "$row: exit $code ($(cat err.txt))"
    printf '[00] MOD: Funky Beat' | cmp -s - out.txt || fail "$row: got $(od -c out.txt | head -2)"
    devices_intact "$row"
  done <<'ROWS'
/dev/stdout|file
/dev/stdout|pipe
/dev/fd/1|file
/dev/fd/1|pipe
/proc/self/fd/1|file
/proc/self/fd/1|pipe
ROWS
  # Standard output closed: a failure (the input may take its number), and /dev/stdout
  # stays a link.
  timeout 10 "$bin" SONG.MOD /dev/stdout >&- 2> err.txt < empty.in
  code=$?
  [ "$code" != 0 ] || fail "/dev/stdout closed: exit 0"
  devices_intact "/dev/stdout closed"
  [ -z "$(ls -A /dev | grep '^\.')" ] || fail "/dev/stdout closed: left $(ls -A /dev | grep '^\.')"
  # /dev/null and a terminal (by /dev/tty and by its own name, in a pty of script's).
  rm -f out.txt
  timeout 10 "$bin" LOGO.CDR /dev/null > out.txt 2> err.txt < empty.in
  code=$?
  [ "$code" = 0 ] && [ ! -s out.txt ] || fail "/dev/null: exit $code, $(wc -c < out.txt) bytes out"
  devices_intact /dev/null
  rm -f typescript.txt
  timeout 20 script -qc "'$bin' SONG.MOD /dev/tty; echo; '$bin' SONG.MOD \"\$(tty)\"; echo" \
    typescript.txt > /dev/null 2> err.txt < empty.in
  [ "$(grep -c '^\[00\] MOD: Funky Beat' typescript.txt)" = 2 ] ||
    fail "a terminal: got $(tr -d '\r' < typescript.txt | grep -v '^Script ' | head -3)"
  devices_intact "a terminal"
  # A link planted at the default name is replaced, whatever it leads to.
  for to in /dev/stdout /dev/fd/1 /dev/null /dev/tty; do
    rm -f FILE_ID.DIZ out.txt
    ln -s "$to" FILE_ID.DIZ
    run_describe SONG.MOD
    [ "$code" = 0 ] || fail "FILE_ID.DIZ -> $to: exit $code ($(cat err.txt))"
    has_bytes FILE_ID.DIZ '[00] MOD: Funky Beat'
    [ -s out.txt ] && fail "FILE_ID.DIZ -> $to: the description went to standard output"
    devices_intact "FILE_ID.DIZ -> $to"
  done
  rm -f FILE_ID.DIZ
}
if [ "${1:-}" = --devices ]; then
  device_rows
  finish
fi

# --- Links planted at the description file ---
# INPUT | NAME ("-" for the default FILE_ID.DIZ) | planted | the description
while IFS='|' read -r input name planted expected; do
  target=$name
  [ "$name" = - ] && target=FILE_ID.DIZ
  rm -f -- "$target" victim.txt absent.txt
  cp victim.orig victim.txt
  chmod 600 victim.txt
  case $planted in
    symlink) ln -s victim.txt "$target" ;;
    dangling) ln -s absent.txt "$target" ;;
    hardlink) ln victim.txt "$target" ;;
  esac
  if [ "$name" = - ]; then run_describe "$input"; else run_describe "$input" "$name"; fi
  row="$input into $target, a planted $planted"
  [ "$code" = 0 ] || fail "$row: exit $code ($(cat err.txt))"
  has_bytes "$target" "$expected"
  cmp -s victim.txt victim.orig || fail "$row: the link's target changed"
  [ -e absent.txt ] && fail "$row: the dangling link's target was created"
done <<'EOF'
SONG.MOD|-|symlink|[00] MOD: Funky Beat
SONG.MOD|-|dangling|[00] MOD: Funky Beat
SONG.MOD|-|hardlink|[00] MOD: Funky Beat
SONG.MOD|desc.txt|symlink|[00] MOD: Funky Beat
SONG.MOD|desc.txt|dangling|[00] MOD: Funky Beat
SONG.MOD|desc.txt|hardlink|[00] MOD: Funky Beat
LOGO.CDR|-|symlink|[00] CDR: Logo\r\nFirma
LOGO.CDR|-|dangling|[00] CDR: Logo\r\nFirma
LOGO.CDR|-|hardlink|[00] CDR: Logo\r\nFirma
LOGO.CDR|desc.txt|symlink|[00] CDR: Logo\r\nFirma
LOGO.CDR|desc.txt|dangling|[00] CDR: Logo\r\nFirma
LOGO.CDR|desc.txt|hardlink|[00] CDR: Logo\r\nFirma
EOF

# --- FIFOs: refused at once with 5, nothing written ---
# INPUT | NAME ("-" for the default) | which of the two is the FIFO
rm -f FILE_ID.DIZ desc.txt
while IFS='|' read -r input name which; do
  target=$name
  [ "$name" = - ] && target=FILE_ID.DIZ
  rm -f -- "$target" PIPE.MOD PIPE.CDR
  if [ "$which" = input ]; then
    mkfifo "$input"
    printf 'keep' > "$target"
  else
    mkfifo "$target"
  fi
  if [ "$name" = - ]; then run_describe "$input"; else run_describe "$input" "$name"; fi
  row="$input into $target, the $which a FIFO"
  [ "$code" = 5 ] || fail "$row: exit $code (124: it hung)"
  grep -q '^Runtime error 5 at open ' err.txt || fail "$row: report $(cat err.txt)"
  if [ "$which" = input ]; then
    has_bytes "$target" 'keep'
  else
    [ -p "$target" ] || fail "$row: the FIFO was replaced"
  fi
done <<'EOF'
PIPE.MOD|-|input
PIPE.CDR|desc.txt|input
SONG.MOD|-|description file
SONG.MOD|desc.txt|description file
LOGO.CDR|-|description file
EOF
rm -f PIPE.MOD PIPE.CDR FILE_ID.DIZ desc.txt

# --- An input that ends early: status 100, the name as it was ---
# A description is put in the name's place only once it is complete: after a stop the
# old description is there byte for byte, a link there is still the link, its target
# untouched, and no temporary is left.
for input in EMPTY.MOD SHORT.MOD SHORT.XM SHORT.S3M HEAD.CDR CUT1.CDR CUT2.CDR; do
  case $input in
    EMPTY.MOD) bytes='' ;;
    SHORT.MOD) bytes='short' ;;
    SHORT.XM) bytes='Extended Module: ab' ;;
    SHORT.S3M) bytes='name\0\0' ;;
    HEAD.CDR) bytes='RIFF0123456789012345678901234567890123456' ;;
    CUT1.CDR) bytes='RIFF01234567890123456789012345678901234567Logo' ;;
    CUT2.CDR) bytes='RIFF01234567890123456789012345678901234567Logo\0Fir' ;;
  esac
  for planted in file symlink; do
    rm -f FILE_ID.DIZ victim.txt
    cp victim.orig victim.txt
    if [ "$planted" = file ]; then printf 'old description' > FILE_ID.DIZ; else ln -s victim.txt FILE_ID.DIZ; fi
    printf "$bytes" > "$input"
    run_describe "$input"
    row="$input over a $planted"
    [ "$code" = 100 ] || fail "$row: exit $code"
    grep -q "^Runtime error 100 at .*$input" err.txt || fail "$row: report $(cat err.txt)"
    if [ "$planted" = file ]; then
      has_bytes FILE_ID.DIZ 'old description'
    else
      [ -L FILE_ID.DIZ ] || fail "$row: the link went though no description was complete"
    fi
    cmp -s victim.txt victim.orig || fail "$row: the link's target changed"
    ls -A | grep -q '^\.FILE_ID' && fail "$row: a temporary was left: $(ls -A)"
  done
done

# A file-size limit while the description is written: 101, and the name keeps the old
# description.
{ printf 'RIFF'; zeros 38; zeros 200000 | tr '\0' 'a'; printf '\0b\0'; } > BIG.CDR
rm -f FILE_ID.DIZ
printf 'old description' > FILE_ID.DIZ
(ulimit -f 1 && run_describe BIG.CDR && exit "$code")
code=$?
[ "$code" = 101 ] || fail "BIG.CDR under a file-size limit: exit $code"
has_bytes FILE_ID.DIZ 'old description'
ls -A | grep -q '^\.FILE_ID' && fail "BIG.CDR: a temporary was left: $(ls -A)"

# --- Refusals for root and for an ordinary user: 5, the file as it was ---
# USER | NAME | its mode | the directory's mode | exit code
# The ordinary user runs a copy of describe that it can reach, in a work directory of
# mode 0755 under /tmp (the build and TMPDIR may be private to root).
chmod 755 "$work"
reachable_copy nobody_dir "$bin" || die "no copy of describe for an ordinary user"
nobody_bin=$nobody_dir/describe
while IFS='|' read -r user name mode dirmode expected; do
  rm -rf shared
  mkdir shared
  cp SONG.MOD shared/
  printf 'before' > "shared/$name"
  chmod "$mode" "shared/$name"
  chmod "$dirmode" shared
  if [ "$user" = root ]; then
    (cd shared && run_describe SONG.MOD "$name" && exit "$code")
  else
    (cd shared && timeout 10 setpriv --reuid=65534 --regid=65534 --clear-groups \
      "$nobody_bin" SONG.MOD "$name" > "$work/out.txt" 2> "$work/err.txt" < "$work/empty.in")
  fi
  code=$?
  row="$user, $name mode $mode in a directory of mode $dirmode"
  [ "$code" = "$expected" ] || fail "$row: exit $code ($(cat err.txt))"
  if [ "$expected" = 0 ]; then
    has_bytes "shared/$name" '[00] MOD: Funky Beat'
  else
    has_bytes "shared/$name" 'before'
  fi
done <<'EOF'
root|locked.diz|444|755|5
nobody|locked.diz|444|777|5
nobody|open.diz|666|777|0
nobody|open.diz|666|555|5
EOF
chmod 755 shared

# The device rows run where a fault could replace only a scratch /dev.
"$here/private_dev.sh" bash "$here/$(basename "${BASH_SOURCE[0]}")" --devices
case $? in
  0) ;;
  77) echo "SKIP: the device rows need a mount namespace of their own (unshare -m)" ;;
  *) fail "the device rows (above)" ;;
esac
[ -L /dev/stdout ] || fail "the machine's /dev/stdout is no link any more"

finish "describe safety: all passed"
