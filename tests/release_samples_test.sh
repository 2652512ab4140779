#!/bin/bash
# The demo samples are what the programs read: the generator's files have the layouts
# the readers take (record sizes, counter columns, line ends), describe gives the
# expected FILE_ID.DIZ for every module and drawing, and toplist ranks the utilities
# area as its counters say.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
export LC_ALL=C  # byte semantics for awk, tr and grep
build=$(cd "$BBS_BIN/.." && pwd)
gen=$build/samples/make_samples
tmp=$(mktemp -d "${TMPDIR:-/tmp}/release_samples.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

[ -x "$gen" ] || die "$gen is not built"
d=$tmp/demo
"$gen" "$d" || die "make_samples exited $?"
"$gen" "$tmp/again" && diff -r "$d" "$tmp/again" >/dev/null || fail "two runs of make_samples differ"

# Bytes of a file as one hex string.
hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }
# The number of lines of a CR LF file that break a rule given as an awk condition on $0
# (the line without its CR) and n (its length).
bad_lines() { awk -v RS='\r\n' "{ n = length(\$0) } $2 { c++ } END { print c + 0 }" "$1"; }

# Text files of the BBS: CR LF only, never a lone LF or CR.
for f in VC.MNU AREAS.MAP AREAS.LST D/FILES/UTIL/FILES.BBS D/FILES/MUSIC/FILES.BBS \
  D/FILES/GRAPHICS/FILES.BBS D/FILES/TEXTS/FILES.BBS D/FILES/NEW/FILES.BBS; do
  h=$(hex "$d/$f")
  [ "${h: -4}" = 0d0a ] || fail "$f does not end with CR LF"
  stripped=${h//0d0a/}
  case $stripped in *0a* | *0d*) fail "$f has a lone LF or CR" ;; esac
done
# Menu: lines fit runpick's 255 characters, titles show whole in the 60-column list, and
# every entry has commands.
[ "$(bad_lines "$d/VC.MNU" 'n > 255')" = 0 ] || fail "VC.MNU has a line over 255 characters"
[ "$(bad_lines "$d/VC.MNU" '$0 ~ /^[^ \t;]/ && n > 60')" = 0 ] || fail "a VC.MNU title is over 60 characters"
titles=$(awk -v RS='\r\n' '/^[^ \t;]/ { t++ } END { print t + 0 }' "$d/VC.MNU")
[ "$titles" -ge 7 ] || fail "VC.MNU has $titles entries"
grep -q 'editor ' "$d/VC.MNU" && grep -q 'describe ' "$d/VC.MNU" && grep -q 'toplist ' "$d/VC.MNU" &&
  grep -q 'HOP.RC' "$d/VC.MNU" || fail "VC.MNU does not run every program"

# The editor's text: lines of at most 79 characters, CR LF between them, Ctrl-Z last,
# and code-page-437 bytes in it.
t=$d/D/FILES/TEXTS/WELCOME.TXT
h=$(hex "$t")
[ "${h: -2}" = 1a ] || fail "WELCOME.TXT does not end with Ctrl-Z"
[ "${h: -6:4}" != 0d0a ] || fail "WELCOME.TXT has a line end before its Ctrl-Z"
[ "$(tr -d '\032' <"$t" | bad_lines /dev/stdin 'n > 79')" = 0 ] || fail "WELCOME.TXT has a line over 79"
case $h in *da*c4*bf*) ;; *) fail "WELCOME.TXT holds no code-page-437 frame" ;; esac

# FILECFG.PRO: whole 266-byte records; the name at 0 and the directory at 160.
size=$(wc -c <"$d/FILECFG.PRO")
[ $((size % 266)) = 0 ] && [ "$size" -ge $((5 * 266)) ] || fail "FILECFG.PRO is $size bytes"
field() { dd if="$d/FILECFG.PRO" bs=1 skip=$(($1 * 266 + $2)) count=80 2>/dev/null | tr -d '\000'; }
[ "$(field 0 0)" = "Utilities for the sysop" ] || fail "record 1 name: $(field 0 0)"
[ "$(field 0 160)" = 'D:\FILES\UTIL' ] || fail "record 1 directory: $(field 0 160)"
[ -z "$(field 3 160)" ] || fail "record 4 should have an empty directory"
[ "$(field 5 160)" = 'E:\UPLOADS' ] || fail "record 6 directory: $(field 5 160)"
grep -q $'^E:\\\\UPLOADS=D:\\\\FILES\\\\NEW\r$' "$d/AREAS.MAP" || fail "AREAS.MAP has no rule for E:\\UPLOADS"
for dir in UTIL MUSIC GRAPHICS TEXTS NEW EMPTY; do
  [ -d "$d/D/FILES/$dir" ] || fail "area directory D/FILES/$dir is missing"
done

# Counters in columns 14 to 17 of the entry lines.
counters=$(awk -v RS='\r\n' 'substr($0, 14, 1) == "[" && substr($0, 17, 1) == "]" &&
  substr($0, 15, 2) ~ /^[0-9][0-9]$/ && length($0) > 17 { c++ } END { print c + 0 }' \
  "$d/D/FILES/UTIL/FILES.BBS")
[ "$counters" -ge 15 ] || fail "UTIL/FILES.BBS has $counters counters"
open_marker=$' \xc9\xcd[ToP]\xcd'
close_marker=$' \xcd\xcd[ToP]\xcd'
grep -qaF "$open_marker" "$d/D/FILES/UTIL/FILES.BBS" || fail "UTIL/FILES.BBS has no old block"

# describe on every module and drawing.
if [ -x "$BBS_BIN/describe" ]; then
  while IFS='|' read -r dir file expect; do
    rm -f "$d/D/FILES/$dir/FILE_ID.DIZ"
    (cd "$d/D/FILES/$dir" && "$BBS_BIN/describe" "$file" </dev/null >/dev/null 2>&1)
    rc=$?
    [ "$rc" = 0 ] || fail "describe $file exit $rc"
    printf "$expect" | cmp -s - "$d/D/FILES/$dir/FILE_ID.DIZ" ||
      fail "describe $file wrote '$(cat -v "$d/D/FILES/$dir/FILE_ID.DIZ" 2>/dev/null)'"
  done <<'EOF'
MUSIC|FUNKY.MOD|[00] MOD: Funky Beat
MUSIC|zeroes.mod|[00] MOD: 
MUSIC|SPACE.XM|[00] XM: Space Walk
MUSIC|CHIP.S3M|[00] S3M: Chip Dream
GRAPHICS|LOGO.CDR|[00] CDR: BBS logo, three layers\r\ndrawn for the demo of the BBS tools
GRAPHICS|BROKEN.CDR|[00] CDR - neidentifikovany format\r\n
EOF
else
  fail "describe is not built"
fi

# toplist on the utilities area: the ten highest counters, the later of two equal ones
# first, behind the /Ts prefix; totals over the lines outside the old block.
if [ -x "$BBS_BIN/toplist" ]; then
  u=$d/D/FILES/UTIL
  cp "$u/FILES.BBS" "$tmp/FILES.BBS.old"
  (cd "$u" && "$BBS_BIN/toplist" /Ts </dev/null >"$tmp/toplist.out" 2>&1)
  rc=$?
  [ "$rc" = 0 ] || fail "toplist /Ts exit $rc: $(cat "$tmp/toplist.out")"
  eq() { local s=""; for ((i = 0; i < $1; i++)); do s+=$'\xcd'; done; printf '%s' "$s"; }
  line() { awk -v RS='\r\n' -v k="$1" '$0 ~ "^" k " " { print; exit }' "$tmp/FILES.BBS.old"; }
  {
    printf ' \xc9\xcd[ToP]%s\xbb\r\n' "$(eq 69)"
    printf ' \xba%22sTop downloaded files of this area%20s\xba\r\n' '' ''
    printf ' \xc8%s\xbc\r\n' "$(eq 75)"
    for k in ANSIVIEW.ZIP UPTIME.ZIP MSGPACK.ARJ NODEDIFF.ARJ USERLIST.ZIP TIMEBANK.ZIP \
      DOORKIT.ZIP PKTVIEW.ZIP LASTCALL.ZIP QUOTE.ARJ; do
      printf ' s %s\r\n' "$(line "$k")"
    done
    printf ' \xcd\xcd[Area Statistic]%s\r\n' "$(eq 59)"
    printf '    Total Files: 15     Total Downloads: 295     Updated: %s\r\n' "$(date +%-d.%-m.%Y)"
    printf ' \xcd\xcd[ToP]%s\r\n' "$(eq 70)"
  } >"$tmp/FILES.TOP.expected"
  cmp -s "$tmp/FILES.TOP.expected" "$u/FILES.TOP" || {
    fail "FILES.TOP differs from the expected block"
    diff <(cat -v "$tmp/FILES.TOP.expected") <(cat -v "$u/FILES.TOP")
  }
  # The list comes back with its old block replaced by the new one, all else unchanged.
  awk -v RS='\r\n' -v ORS='\r\n' -v top="$u/FILES.TOP" -v om="$open_marker" -v cm="$close_marker" '
    inblock { if (substr($0, 1, 9) == cm) inblock = 0; next }
    substr($0, 1, 9) == om {
      inblock = 1
      while ((getline l < top) > 0) { sub(/\r$/, "", l); print l }
      next
    }
    { print }' "$tmp/FILES.BBS.old" >"$tmp/FILES.BBS.expected"
  cmp -s "$tmp/FILES.BBS.expected" "$u/FILES.BBS" || fail "the rewritten FILES.BBS differs"
  [ -e "$u/FILES.TMP" ] && fail "FILES.TMP left behind"
else
  fail "toplist is not built"
fi

finish "release samples: ok"
