#!/bin/bash
# toplist's multiple mode among other users: an area whose lock another user holds is
# skipped with one message naming it, the other areas are done and the run ends with
# status 5; a directory name that holds escape sequences reaches a terminal with its
# control bytes shown as "?" (the raw output of a pty holds no ESC), while a file gets
# the bytes as they are.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
export LC_ALL=C
bin=${BBS_BIN:?}/toplist
dir=$(mktemp -d)
holder=
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$dir"' EXIT
chmod 755 "$dir"
cd "$dir" || exit 1

printf 'A.ZIP        [04] a\r\n \311\315[ToP]\315\r\n \315\315[ToP]\315\r\nB.ZIP        [05] b\r\n' > old.bbs
mkdir ref && cp old.bbs ref/FILES.BBS
(cd ref && "$bin" >/dev/null) || die "reference run"
cp ref/FILES.BBS new.bbs

# --- three areas, the first one locked by nobody ---
if ! setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
  echo "SKIP: the locked area needs root (setpriv to nobody)"
else
  for a in a1 a2 a3; do mkdir "$a" && cp old.bbs "$a/FILES.BBS"; done
  chmod 755 a1 a2 a3
  printf '%s\n' "$dir/a1" "$dir/a2" "$dir/a3" > DIRS.LST
  mkdir marks && chmod 777 marks
  # One process that holds the lock itself, so that killing it lets go of it.
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    bash -c "exec 9<'$dir/a1' && flock -x 9 && touch '$dir/marks/held' && exec sleep 60" &
  holder=$!
  for _ in $(seq 500); do [ -e marks/held ] && break; sleep 0.01; done
  [ -e marks/held ] || die "nobody did not get the lock"
  start=$(date +%s%N)
  TOPLIST_LOCK_WAIT=1 "$bin" @DIRS.LST >out 2>err
  rc=$?
  took_ms=$((($(date +%s%N) - start) / 1000000))
  kill "$holder"
  wait "$holder" 2>/dev/null
  holder=
  [ "$rc" = 5 ] || fail "a locked area: exit $rc ($(cat err))"
  [ "$(cat err)" = "Another run works in $dir/a1: FILES.BBS is left as it stands." ] ||
    fail "a locked area: message '$(cat err)'"
  cmp -s a1/FILES.BBS old.bbs || fail "a locked area: its list changed"
  [ -e a1/FILES.TOP ] && fail "a locked area: FILES.TOP written"
  for a in a2 a3; do
    cmp -s "$a/FILES.BBS" new.bbs || fail "a locked area: $a is not done"
    [ -e "$a/FILES.TOP" ] || fail "a locked area: $a has no FILES.TOP"
  done
  [ "$took_ms" -ge 1000 ] || fail "a locked area: waited only $took_ms ms"
  [ "$took_ms" -lt 20000 ] || fail "a locked area: waited $took_ms ms"
  # The lock let go, the same run does all three.
  "$bin" @DIRS.LST >out 2>err || fail "all free: exit $? ($(cat err))"
  cmp -s a1/FILES.BBS new.bbs || fail "all free: a1 is not done"
  echo "a locked area among three: skipped, the others done, status 5"
fi

# --- escape sequences in a directory name ---
evil=$'ar\e[31mea\e]0;owned\a\x9b2J'
mkdir "$evil" && cp old.bbs "$evil/FILES.BBS"
printf '%s\n' "$dir/$evil" > EVIL.LST
# 0x9b is a C1 control on an 8-bit terminal; in code page 437 it is the cent sign.
shown_C="Dir: $dir/ar?[31mea?]0;owned??2J"
shown_UTF8="Dir: $dir/ar?[31mea?]0;owned?$(printf '\302\242')2J"
# A file gets the bytes as they are.
"$bin" @EVIL.LST >out.raw 2>err || fail "escape in a name: exit $?"
grep -qF "Dir: $dir/$evil" out.raw || fail "escape in a name: a file does not get the bytes as they are"
cp old.bbs "$evil/FILES.BBS"
# A terminal gets no control byte but the line ends, in both locales.
for locale in C UTF-8; do
  rm -f typescript
  shown_var=shown_${locale/-/}
  shown=${!shown_var}
  LC_ALL=${locale/UTF-8/C.UTF-8} script -q -e -c "'$bin' @EVIL.LST" typescript >/dev/null 2>&1 </dev/null ||
    fail "escape in a name ($locale): exit $?"
  LC_ALL=C grep -q $'\e\|\a\|\x9b' typescript && fail "escape in a name ($locale): a control byte reached the terminal"
  grep -qaF "$shown" typescript || fail "escape in a name ($locale): not shown as '$shown': $(od -c typescript | head -8)"
  cmp -s "$evil/FILES.BBS" new.bbs || fail "escape in a name ($locale): the area is not done"
  cp old.bbs "$evil/FILES.BBS"
done
# The same for the message of a skipped area, on a terminal's standard error.
exec 9<"$evil"
flock -x 9
rm -f typescript
TOPLIST_LOCK_WAIT=0 script -q -e -c "'$bin' @EVIL.LST" typescript >/dev/null 2>&1 </dev/null
rc=$?
exec 9<&-
[ "$rc" = 5 ] || fail "escape in a skipped area's name: exit $rc"
LC_ALL=C grep -q $'\e\|\a\|\x9b' typescript && fail "escape in a skipped area's name: a control byte reached the terminal"
grep -qaF "Another run works in $dir/ar?[31mea?]0;owned??2J: FILES.BBS is left as it stands." typescript ||
  fail "escape in a skipped area's name: $(od -c typescript | head -8)"
echo "escape sequences in directory names: ok"
finish "toplist areas: ok"
