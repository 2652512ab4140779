#!/bin/bash
# Lines that upload tools append to FILES.BBS while toplist works are never lost: those
# that come before the run's last check make it start over; those that come to the old
# list after it (between the check and the rename, or from a tool that opened the list
# before the rename and writes after it) are taken over into the new list. Only a tool
# that keeps the old list open beyond the run's wait loses what it writes later, and
# the run says so.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
export LC_ALL=C
bin=${BBS_BIN:?}/toplist
src=${BBS_SOURCE:-$(cd "$(dirname "$0")/.." && pwd)}
dir=$(mktemp -d)
trap 'kill $appender 2>/dev/null; rm -rf "$dir"' EXIT
appender=
cd "$dir" || exit 1

# Every line of the file `$1` stands in FILES.BBS exactly once (line ends aside).
each_once() {
  LC_ALL=C awk '{ sub(/\r$/, "") } NR == FNR { want[$0] = 1; next } ($0 in want) { seen[$0]++ }
    END { for (w in want) if (seen[w] != 1) { print w " (" seen[w] + 0 " times)"; bad = 1 }
          exit bad }' "$1" FILES.BBS
}

# --- appends at random moments over many runs ---
sh "$src/scripts/toplist_genlist.sh" base.bbs 1
head -n 4000 base.bbs > FILES.BBS
: > appended
(
  RANDOM=4711
  for n in $(seq 100000); do
    line="UP$n.ZIP      [$((n % 100 / 10))$((n % 10))] upload $n"
    printf '%s\r\n' "$line" >> FILES.BBS
    printf '%s\r\n' "$line" >> appended
    sleep "0.0$((RANDOM % 3))$((RANDOM % 10))"
  done
) &
appender=$!
runs=0 skipped=0
end=$((SECONDS + 20))
while [ $SECONDS -lt $end ] && [ $runs -lt 3000 ]; do
  "$bin" /T >/dev/null 2>err
  rc=$?
  runs=$((runs + 1))
  case $rc in
    0) ;;
    5) grep -q 'changed during the run' err || die "run $runs: exit 5 ($(cat err))"
       skipped=$((skipped + 1)) ;;
    *) die "run $runs: exit $rc ($(cat err))" ;;
  esac
done
kill "$appender"
wait "$appender" 2>/dev/null
appender=
lines=$(wc -l < appended)
missing=$(each_once appended) || die "appends: lost or doubled lines: $(echo "$missing" | head -5)"
echo "appends at random moments: $lines lines over $runs runs ($skipped left as they stood), none lost"

# --- a tool that holds the list open, and writes once toplist has renamed it ---
head -n 30000 base.bbs > start.bbs
for trial in $(seq 10); do
  cp start.bbs FILES.BBS
  line="HELD$trial.ZIP    [42] written into the replaced list"
  printf '%s\r\n' "$line" > want
  (
    exec 3>>FILES.BBS
    inode=$(stat -c %i FILES.BBS)
    : > opened
    for _ in $(seq 2000); do
      [ "$(stat -c %i FILES.BBS)" != "$inode" ] && break
      sleep 0.005
    done
    printf '%s\r\n' "$line" >&3
    exec 3>&-
  ) &
  tool=$!
  while [ ! -e opened ]; do sleep 0.01; done
  "$bin" /T >/dev/null 2>err
  rc=$?
  wait "$tool"
  rm -f opened
  [ "$rc" = 0 ] || die "held open, trial $trial: exit $rc ($(cat err))"
  [ -s err ] && die "held open, trial $trial: '$(cat err)'"
  each_once want >/dev/null || die "held open, trial $trial: the line is lost"
  [ "$(tail -c $((${#line} + 2)) FILES.BBS)" = "$(cat want)" ] || die "held open, trial $trial: the line is not at the end"
done
echo "a tool holding the list open: no line lost"

# --- one that keeps it open past the run's wait: the run says so ---
cp start.bbs FILES.BBS
exec 3>>FILES.BBS
start=$SECONDS
"$bin" /T >/dev/null 2>err
rc=$?
printf 'TOOLATE.ZIP  [01] after the run\r\n' >&3
exec 3>&-
[ "$rc" = 0 ] || die "kept open: exit $rc"
[ "$(cat err)" = "FILES.BBS: a program still holds the replaced list open for writing; what it writes from now on is not in the new list." ] ||
  die "kept open: '$(cat err)'"
grep -q TOOLATE FILES.BBS && die "kept open: the line after the run is in the list?"
echo "a tool keeping the list open past the wait: told"
finish "toplist appends: ok"
