#!/bin/bash
# toplist end to end: the exact block in FILES.TOP and in place of the old block, the
# list's own name and permissions kept, FILES.TMP gone; the help screen; multiple mode
# with the directory list from standard input; a missing list.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
export LC_ALL=C
bin=${BBS_BIN:?}/toplist
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1

eqs() { local i; for ((i = 0; i < $1; i++)); do printf '\315'; done; }
today=$(date +%-d.%-m.%Y)
# expected_block PREFIX FILES DOWNLOADS LINE...: the block with up to ten ranked lines.
expected_block() {
  local prefix=$1 files=$2 downloads=$3 n=0
  shift 3
  printf ' \311\315[ToP]%s\273\r\n' "$(eqs 69)"
  printf ' \272%22sTop downloaded files of this area%20s\272\r\n' '' ''
  printf ' \310%s\274\r\n' "$(eqs 75)"
  for line in "$@"; do printf '%s%s\r\n' "$prefix" "$line"; n=$((n + 1)); done
  for ((; n < 10; n++)); do printf '%s [Empty.ToP]\r\n' "$prefix"; done
  printf ' \315\315[Area Statistic]%s\r\n' "$(eqs 59)"
  printf '    Total Files: %s     Total Downloads: %s     Updated: %s\r\n' "$files" "$downloads" "$today"
  printf ' \315\315[ToP]%s\r\n' "$(eqs 70)"
}

# --- one area: the list is found as files.bbs and keeps that name ---
mkdir area && cd area || exit 1
printf 'HEADER       The files of this area\r\n' > before
printf ' \311\315[ToP]\315 old block\r\nOLD.ZIP      [99] old\r\n \315\315[ToP]\315\315\r\n' > old
printf 'A.ZIP        [05] first\r\n  about A\r\nB.ZIP        [17] second\r\n+ about B\r\nC.ZIP        [00] third\r\n' > after
cat before old after > files.bbs
chmod 640 files.bbs
out=$("$bin" /Ts)
rc=$?
[ $rc -eq 0 ] || die "single run exit $rc"
[ -z "$out" ] || die "single run wrote: $out"
expected_block ' s ' 4 22 'B.ZIP        [17] second' 'A.ZIP        [05] first' 'C.ZIP        [00] third' > want.top
cmp -s FILES.TOP want.top || die "FILES.TOP differs"
cat before want.top after > want.bbs
cmp -s files.bbs want.bbs || die "files.bbs differs"
[ ! -e FILES.TMP ] || die "FILES.TMP left"
[ ! -e FILES.BBS ] || die "a FILES.BBS was created beside files.bbs"
[ "$(stat -c %a files.bbs)" = 640 ] || die "permissions not kept: $(stat -c %a files.bbs)"
# A second run finds its own block and gives the same list.
"$bin" /Ts || die "second run"
cmp -s files.bbs want.bbs || die "second run changed the list"
cd .. || exit 1

# --- nothing outside an old block is lost: a list saved with lone LFs reads as one
# line far longer than the read buffer, and a 300-character line, come back whole ---
mkdir lf && cd lf || exit 1
for i in $(seq 20000); do printf 'F%05d.ZIP   [%02d] file %s\n' "$i" $((i % 100)) "$i"; done > FILES.BBS
cp FILES.BBS want.bbs
printf '\r\n' >> want.bbs
"$bin" || die "lone-LF list run"
cmp -s FILES.BBS want.bbs || die "lone-LF list not kept whole ($(stat -c %s FILES.BBS) bytes)"
expected_block '' 1 1 "$(head -c 79 FILES.BBS)" > want.top
cmp -s FILES.TOP want.top || die "lone-LF list: FILES.TOP differs"
long=$(printf 'L%.0s' $(seq 300))
printf 'A.ZIP        [03] a\r\n%s\r\n \311\315[ToP]\315\r\n%s\r\n \315\315[ToP]\315\r\n%s' "$long" "$long" "$long" > FILES.BBS
"$bin" || die "long-line run"
{ printf 'A.ZIP        [03] a\r\n%s\r\n' "$long"; cat FILES.TOP; printf '%s\r\n' "$long"; } > want.bbs
cmp -s FILES.BBS want.bbs || die "long lines not kept whole"
cd .. || exit 1

# --- help: exit 8, nothing read or written ---
out=$(cd area && "$bin" -h | head -1)
[ "$out" = $'Top 10 in FILES.BBS\r' ] || die "help first line: $out"
(cd area && "$bin" '/?') >/dev/null
[ $? -eq 8 ] || die "help exit code"

# --- multiple mode from standard input ---
rm -f area/FILES.TOP
mkdir nolist
out=$(printf '; areas\r\nX:\r\nX:\\AREA\r\nX:\\NOLIST\r\nX:\\GONE' | DOS_DRIVE_X=$dir "$bin" @)
rc=$?
[ $rc -eq 0 ] || die "multiple mode exit $rc"
want=$'Multiple mode \360 file: @\r\nDir: X:\\AREA\rDir: X:\\NOLIST\rFILES.BBS not found!\r\nDir: X:\\GONE\r\r\nDir not found\r'
[ "$out" = "$want" ] || die "multiple mode output: $(printf '%s' "$out" | od -c | head)"
# "@" gives no beginning character.
expected_block '' 4 22 'B.ZIP        [17] second' 'A.ZIP        [05] first' 'C.ZIP        [00] third' > want.top
cmp -s area/FILES.TOP want.top || die "multiple mode FILES.TOP"
[ ! -e nolist/FILES.TOP ] || die "FILES.TOP without a list"

# --- a UTF-8 terminal sees the glyph of the mark; the pipe above got the byte ---
printf 'X:\\AREA\r\n' > dirs.lst
shown=$(DOS_DRIVE_X=$dir LC_ALL=C.UTF-8 script -qec "$bin @dirs.lst" /dev/null)
[[ "$shown" == $'Multiple mode \342\211\241 file: @dirs.lst'* ]] ||
  die "terminal output: $(printf '%s' "$shown" | od -c | head -3)"

# --- no list here, and a missing directory list ---
out=$(cd nolist && "$bin")
[ "$out" = $'FILES.BBS not found!\r' ] || die "missing list: $out"
err=$("$bin" @NOSUCH.LST 2>&1 >/dev/null)
rc=$?
[ $rc -eq 2 ] || die "missing directory list exit $rc"
[ "$err" = $'Runtime error 2 at open NOSUCH.LST.\ntoplist: NOSUCH.LST: No such file or directory' ] ||
  die "missing directory list report: $err"
echo "toplist run: ok"
