#!/bin/bash
# toplist never loses the list: killed at random points of runs on a large list, the
# list is always the old one or the new one, whole; a full disk (a file-size limit),
# a read-only list and a directory that takes no new file end with the fatal report
# and leave the list byte for byte as it was.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
export LC_ALL=C
bin=${BBS_BIN:?}/toplist
src=${BBS_SOURCE:-$(cd "$(dirname "$0")/.." && pwd)}
dir=$(mktemp -d)
trap 'chmod -R u+w "$dir" 2>/dev/null; rm -rf "$dir"; test_cleanup' EXIT
cd "$dir" || exit 1

# --- SIGKILL at random points ---
sh "$src/scripts/toplist_genlist.sh" old.bbs 24
cp old.bbs FILES.BBS
"$bin" /Ts || die "reference run"
mv FILES.BBS new.bbs
cmp -s old.bbs new.bbs && die "the run changed nothing"
# The kills fall anywhere in a run (timed as the trials run it) and a little behind.
cp old.bbs FILES.BBS
t0=$(date +%s%N)
"$bin" /Ts
t1=$(date +%s%N)
span_ms=$(( (t1 - t0) * 3 / 2000000 + 20 ))
old_seen=0 new_seen=0
RANDOM=4711
for trial in $(seq 40); do
  cp old.bbs FILES.BBS
  "$bin" /Ts &
  pid=$!
  delay_ms=$(( RANDOM % span_ms ))
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if cmp -s FILES.BBS old.bbs; then
    old_seen=$((old_seen + 1))
  elif cmp -s FILES.BBS new.bbs; then
    new_seen=$((new_seen + 1))
  else
    die "trial $trial (killed after ${delay_ms} ms): the list is neither the old nor the new one"
  fi
done
echo "kill trials: $old_seen old, $new_seen new (kills within ${span_ms} ms)"
rm -f FILES.* new.bbs

# --- a full disk: a file-size limit below the list's size ---
make_crs() { # every line ends with a lone CR, so each goes through the line writer
  head -c 400000 old.bbs | tr -d '\n'
}
for kind in copied written; do
  if [ $kind = copied ]; then head -n 6000 old.bbs > FILES.BBS; else make_crs > FILES.BBS; fi
  cp FILES.BBS before.bbs
  err=$(ulimit -f 200; "$bin" 2>&1 >/dev/null)
  rc=$?
  [ $rc -eq 101 ] || die "full disk ($kind): exit $rc"
  [ "$err" = $'Runtime error 101 at write FILES.TMP.\ntoplist: FILES.TMP: File too large' ] ||
    die "full disk ($kind): $err"
  cmp -s FILES.BBS before.bbs || die "full disk ($kind): the list changed"
  rm -f FILES.* before.bbs
done

# --- a read-only list: not replaced, the complete FILES.TMP stays ---
head -c 100000 old.bbs > FILES.BBS
cp FILES.BBS before.bbs
cp FILES.BBS copy.bbs
"$bin" /T >/dev/null || die "reference run"
mv FILES.BBS want.bbs
mv copy.bbs FILES.BBS
chmod 444 FILES.BBS
err=$("$bin" /T 2>&1 >/dev/null)
rc=$?
[ $rc -eq 5 ] || die "read-only list: exit $rc"
[ "$err" = "FILES.BBS is read-only: the new list is left in FILES.TMP.
Runtime error 5 at replace FILES.BBS.
toplist: FILES.BBS: Permission denied" ] || die "read-only list: $err"
cmp -s FILES.BBS before.bbs || die "read-only list changed"
cmp -s FILES.TMP want.bbs || die "read-only list: FILES.TMP is not the complete new list"
chmod 644 FILES.BBS
rm -f FILES.* before.bbs want.bbs

# --- a directory that takes no new file ---
if [ "$(id -u)" = 0 ]; then
  # root writes everywhere: run as nobody in a directory that nobody may not write,
  # on a copy of toplist beside it that nobody can reach (the build may lie under a
  # directory only its owner enters).
  reachable_copy nobody_dir "$bin" || die "no copy of toplist for an ordinary user"
  locked=$nobody_dir/locked
else
  locked=$dir/locked
fi
mkdir "$locked"
head -c 100000 old.bbs > "$locked/FILES.BBS"
cp "$locked/FILES.BBS" before.bbs
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$locked"
  chmod 644 "$locked/FILES.BBS"
  err=$(cd "$locked" && setpriv --reuid=65534 --regid=65534 --clear-groups "$nobody_dir/toplist" 2>&1 >/dev/null)
  rc=$?
else
  chmod 555 "$locked"
  err=$(cd "$locked" && "$bin" 2>&1 >/dev/null)
  rc=$?
fi
[ $rc -eq 5 ] || die "read-only directory: exit $rc ($err)"
[ "$err" = $'Runtime error 5 at create FILES.TOP.\ntoplist: FILES.TOP: Permission denied' ] ||
  die "read-only directory: $err"
cmp -s "$locked/FILES.BBS" before.bbs || die "read-only directory: the list changed"
ls "$locked" | grep -qv '^FILES.BBS$' && die "read-only directory: files created"
echo "toplist safety: ok"
