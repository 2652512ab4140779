#!/usr/bin/env bash
# Peak memory of the editor (Release build, /usr/bin/time -v, in a tmux terminal) on
# files that hold many lines in few bytes: 10 MB of CR bytes (ten million empty lines)
# and 10 MB of LF bytes (a lone LF is a character: one line, cut), beside a million
# ordinary lines for comparison. Each run shows what row 25 said after the load and the
# lines the document took (from the saved file), so the line ceiling can be seen at work.
# Usage: scripts/editor_memory_bench.sh   (BUILD=dir to choose the build directory)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-editor-bench}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBBS_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j6 --target editor >/dev/null
[ -x /usr/bin/time ] || { echo "no /usr/bin/time" >&2; exit 1; }

WORK=$(mktemp -d)
tm() { tmux -L "editor-mem-bench-$$" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT

head -c 10000000 /dev/zero | tr '\0' '\r' >"$WORK/cr.txt"
head -c 10000000 /dev/zero | tr '\0' '\n' >"$WORK/lf.txt"
awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "line %d of an ordinary text file\r\n", i }' \
  >"$WORK/million.txt"

peak_kb() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }
elapsed() { sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$1"; }

printf '%-12s %10s %12s %10s  %s\n' file bytes "peak KB" "lines" "row 25 after the load"
for name in cr lf million; do
  file=$WORK/$name.txt
  bytes=$(stat -c %s "$file")
  rm -f "$WORK/done" "$WORK/time"
  tm new-session -d -s "$name" -x 80 -y 25 \
    "/usr/bin/time -v -o $WORK/time $BUILD/bin/editor $file; touch $WORK/done; sleep 5"
  row25=""
  for _ in $(seq 1 600); do
    row25=$(tm capture-pane -p -t "$name" 2>/dev/null | sed -n 25p)
    case $row25 in *"Loaded in part"*) break ;; esac
    # A whole load says nothing: the text on the screen is the sign it has loaded.
    tm capture-pane -p -t "$name" 2>/dev/null | sed -n 2p | grep -q 'line 0' && break
    sleep 0.05
  done
  for _ in $(seq 1 3000); do
    [ -e "$WORK/done" ] && break
    tm send-keys -t "$name" M-x 2>/dev/null || true
    sleep 0.02
  done
  [ -e "$WORK/done" ] || { echo "$name: the editor did not end" >&2; exit 1; }
  lines=$(($(tr -cd '\n' <"$file" | wc -c) + 1))
  [ "$name" = lf ] && lines=1
  [ "$name" = cr ] && lines=$(($(tr -cd '\r' <"$file" | wc -c) + 1))
  printf '%-12s %10s %12s %10s  %s\n' "$name.txt" "$bytes" "$(peak_kb "$WORK/time")" \
    "$lines" "$(echo "$row25" | sed 's/ *$//')"
  tm kill-session -t "$name" 2>/dev/null || true
done
