#!/bin/bash
# toplist in a directory that other users, upload tools and other runs share: links
# planted at its output names keep their targets, a FIFO at any name ends the run at
# once, two runs at the same time leave a single run's result, a line appended while a
# run works is never lost, and the text behind a Ctrl-Z stays.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
export LC_ALL=C
bin=${BBS_BIN:?}/toplist
src=${BBS_SOURCE:-$(cd "$(dirname "$0")/.." && pwd)}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1

# A small list with an old block, and what one run makes of it.
printf 'A.ZIP        [04] a\r\n \311\315[ToP]\315\r\n \315\315[ToP]\315\r\nB.ZIP        [05] b\r\n' > small.bbs
cp small.bbs FILES.BBS
"$bin" >/dev/null || die "reference run"
mv FILES.BBS small.new
mv FILES.TOP small.top
cmp -s small.bbs small.new && die "the reference run changed nothing"

clean() { rm -f FILES.BBS FILES.TOP FILES.TMP VICTIM NEWFILE; }
plain_file() { [ -f "$1" ] && [ ! -L "$1" ] && [ "$(stat -c %h "$1")" = 1 ]; }

# --- links at the output names: name | kind | exit | message | its reason line ---
# At FILES.TOP the link is replaced by the new file; at FILES.TMP, which only a run
# of ours makes, a link is refused before the list is touched.
while IFS='|' read -r name kind want_rc want_err want_reason; do
  [ -n "$want_reason" ] && want_err+=$'\n'$want_reason
  [ -z "$name" ] && continue
  what="$kind at $name"
  clean
  cp small.bbs FILES.BBS
  printf 'another user\047s private file\n' > VICTIM
  chmod 600 VICTIM
  cp -p VICTIM victim.before
  case $kind in
    symlink) ln -s VICTIM "$name" ;;
    dangling) ln -s NEWFILE "$name" ;;
    hardlink) ln VICTIM "$name" ;;
  esac
  err=$("$bin" 2>&1 >/dev/null)
  rc=$?
  [ "$rc" = "$want_rc" ] || die "$what: exit $rc ($err)"
  [ "$err" = "$want_err" ] || die "$what: message '$err'"
  cmp -s VICTIM victim.before || die "$what: the link's target changed"
  [ "$(stat -c %a VICTIM)" = 600 ] || die "$what: the target's mode changed"
  [ -e NEWFILE ] || [ -L NEWFILE ] && die "$what: the dangling link's target was created"
  if [ "$want_rc" = 0 ]; then
    cmp -s FILES.BBS small.new || die "$what: the list is not one run's result"
    plain_file "$name" || die "$what: $name is no file of its own"
    cmp -s "$name" small.top || die "$what: $name is not the new block"
    [ -e FILES.TMP ] && die "$what: FILES.TMP left"
  else
    cmp -s FILES.BBS small.bbs || die "$what: the list changed"
  fi
  rm -f victim.before
done <<'ROWS'
FILES.TOP|symlink|0|
FILES.TOP|dangling|0|
FILES.TOP|hardlink|0|
FILES.TMP|symlink|5|Runtime error 5 at create FILES.TMP.|toplist: FILES.TMP: Permission denied
FILES.TMP|dangling|5|Runtime error 5 at create FILES.TMP.|toplist: FILES.TMP: Permission denied
FILES.TMP|hardlink|5|Runtime error 5 at create FILES.TMP.|toplist: FILES.TMP: Permission denied
ROWS
echo "links: ok"

# --- a FIFO at every name: name | parameter | message | its reason line ---
# Nobody writes to the FIFOs: a run that opened one would wait for ever.
while IFS='|' read -r name param want_err want_reason; do
  [ -n "$want_reason" ] && want_err+=$'\n'$want_reason
  [ -z "$name" ] && continue
  clean
  rm -f DIRS.LST
  [ "$name" = FILES.BBS ] || cp small.bbs FILES.BBS
  mkfifo "$name"
  start=$(date +%s)
  err=$(timeout 10 "$bin" $param 2>&1 >/dev/null)
  rc=$?
  took=$(($(date +%s) - start))
  [ "$rc" = 124 ] && die "FIFO at $name: the run hangs"
  [ "$rc" = 5 ] || die "FIFO at $name: exit $rc ($err)"
  [ "$err" = "$want_err" ] || die "FIFO at $name: message '$err'"
  [ "$took" -le 3 ] || die "FIFO at $name: the run took $took s"
  [ -p "$name" ] || die "FIFO at $name: it was replaced"
  [ "$name" = FILES.BBS ] || cmp -s FILES.BBS small.bbs || die "FIFO at $name: the list changed"
  rm -f "$name"
done <<'ROWS'
FILES.BBS||Runtime error 5 at open FILES.BBS.|toplist: FILES.BBS: Permission denied
FILES.TOP||Runtime error 5 at create FILES.TOP.|toplist: FILES.TOP: Permission denied
FILES.TMP||Runtime error 5 at create FILES.TMP.|toplist: FILES.TMP: Permission denied
DIRS.LST|@DIRS.LST|Runtime error 5 at open DIRS.LST.|toplist: DIRS.LST: Permission denied
ROWS
echo "FIFOs: ok"
clean

# A large list, so that runs take long enough to meet, and what one run makes of it.
sh "$src/scripts/toplist_genlist.sh" old.bbs 8
cp old.bbs FILES.BBS
"$bin" /Ts >/dev/null || die "reference run"
mv FILES.BBS new.bbs
mv FILES.TOP new.top

# --- two runs started together: the list is a single run's result ---
for trial in $(seq 10); do
  cp old.bbs FILES.BBS
  rm -f FILES.TOP
  "$bin" /Ts >out1 2>err1 &
  p1=$!
  "$bin" /Ts >out2 2>err2 &
  p2=$!
  wait "$p1"
  rc1=$?
  wait "$p2"
  rc2=$?
  [ "$rc1" = 0 ] && [ "$rc2" = 0 ] || die "two runs, trial $trial: exit $rc1 and $rc2 ($(cat err1 err2))"
  cmp -s FILES.BBS new.bbs || die "two runs, trial $trial: the list is not a single run's result"
  cmp -s FILES.TOP new.top || die "two runs, trial $trial: FILES.TOP is not a single run's"
  [ -e FILES.TMP ] && die "two runs, trial $trial: FILES.TMP left"
done
rm -f out1 out2 err1 err2
echo "two runs at once: ok"

# --- a line appended while a run works: never lost ---
# The line lands in the list before the run replaces it (then the run starts over
# and ranks it) or in the new list behind the run.
line=$'NEWUP.ZIP    [99] appended by an upload tool\r\n'
{ cat old.bbs; printf '%s' "$line"; } > FILES.BBS
"$bin" /Ts >/dev/null || die "reference run with the line"
mv FILES.BBS ranked.bbs
{ cat new.bbs; printf '%s' "$line"; } > behind.bbs
cp old.bbs FILES.BBS
t0=$(date +%s%N)
"$bin" /Ts >/dev/null
span_ms=$(( ($(date +%s%N) - t0) * 3 / 2000000 + 10 ))
RANDOM=1213
ranked_seen=0 behind_seen=0
for trial in $(seq 20); do
  cp old.bbs FILES.BBS
  "$bin" /Ts >/dev/null 2>err &
  pid=$!
  delay_ms=$(( RANDOM % span_ms ))
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  printf '%s' "$line" >> FILES.BBS
  wait "$pid"
  rc=$?
  [ "$rc" = 0 ] || die "append, trial $trial (after $delay_ms ms): exit $rc ($(cat err))"
  if cmp -s FILES.BBS ranked.bbs; then
    ranked_seen=$((ranked_seen + 1))
  elif cmp -s FILES.BBS behind.bbs; then
    behind_seen=$((behind_seen + 1))
  else
    die "append, trial $trial (after $delay_ms ms): the line is lost or the list is no run's result"
  fi
done
rm -f err ranked.bbs behind.bbs
echo "appends: $ranked_seen ranked, $behind_seen behind the run (within $span_ms ms)"

# --- a Ctrl-Z in the middle of the list: it and the tail behind it stay ---
clean
printf 'A.ZIP        [04] a\r\n\032' > FILES.BBS      # as the editor saves it
printf 'C.ZIP        [80] added later\r\n' >> FILES.BBS  # as an upload tool adds to it
"$bin" >/dev/null || die "Ctrl-Z: the run failed"
{
  printf 'A.ZIP        [04] a\r\n\032C.ZIP        [80] added later\r\n'
} > want.bbs
cmp -s FILES.BBS want.bbs || die "Ctrl-Z: the tail is not kept: $(od -c FILES.BBS | head -5)"
grep -q 'C.ZIP' FILES.TOP && die "Ctrl-Z: the ranking went past the Ctrl-Z"
grep -q 'A.ZIP' FILES.TOP || die "Ctrl-Z: the ranking lost the line before it"
echo "Ctrl-Z: ok"
echo "toplist shared directory: ok"
