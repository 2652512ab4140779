#!/usr/bin/env bash
# Benchmarks of the editor:
#  1. load plus save of a generated million-line file (about 60 MB) by the real
#     program in a terminal (tmux), against vim on a copy of the same file in the
#     same run, each with its wall time and peak memory (/usr/bin/time -v);
#  2. the headless Google Benchmark run (typing a character on a full screen, load
#     and save of 100 000 lines).
# Usage: scripts/editor_bench.sh [lines]   (BUILD=dir to choose the build directory)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-editor-bench}
LINES=${1:-1000000}

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBBS_BENCHMARKS=ON -DBBS_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j8 --target editor editor_bench >/dev/null

WORK=$(mktemp -d)
SESSION="editor_bench"
# A private tmux server, so that the user's own is never touched.
tm() { tmux -L "editor-bench-$$" -f /dev/null "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# Lines of 58 characters and CR LF: 60 bytes a line.
python3 - "$WORK/orig.txt" "$LINES" <<'PY'
import sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    chunk = []
    for i in range(n):
        head = "line %d " % i
        body = "".join(chr(97 + (len(head) + k + i) % 26) for k in range(58 - len(head)))
        chunk.append((head + body + "\r\n").encode())
        if len(chunk) == 10000:
            f.write(b"".join(chunk)); chunk = []
    f.write(b"".join(chunk))
PY
cp "$WORK/orig.txt" "$WORK/ed.txt"
cp "$WORK/orig.txt" "$WORK/vim.txt"
BYTES=$(stat -c %s "$WORK/orig.txt")

if [ -x /usr/bin/time ]; then
  TIMER=(/usr/bin/time -v -o)
else
  echo "no /usr/bin/time" >&2
  exit 1
fi

elapsed() {  # seconds from "Elapsed (wall clock) time (h:mm:ss or m:ss): 0:01.23"
  sed -n "s/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p" "$1" |
    awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }'
}
peak_kb() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }

# The editor in a real terminal: Alt-X (Esc x, a sequence, so no Esc timeout) is sent
# until the program has loaded, saved and ended.
tm new-session -d -s "$SESSION" -x 80 -y 25 \
  "${TIMER[*]} $WORK/ed.time $BUILD/bin/editor $WORK/ed.txt; touch $WORK/ed.done; sleep 2"
for _ in $(seq 1 3000); do
  [ -e "$WORK/ed.done" ] && break
  tm send-keys -t "$SESSION" M-x 2>/dev/null || true
  sleep 0.02
done
[ -e "$WORK/ed.done" ] || { echo "editor did not end" >&2; exit 1; }

"${TIMER[@]}" "$WORK/vim.time" vim -u NONE -i NONE --cmd 'set ffs=dos' -es -c wq "$WORK/vim.txt" \
  </dev/null >/dev/null 2>&1 || true

# The saved files: the editor's has Ctrl-Z in place of the last CR LF, vim's is unchanged.
head -c $((BYTES - 2)) "$WORK/orig.txt" >"$WORK/expected.txt"
printf '\032' >>"$WORK/expected.txt"
cmp -s "$WORK/ed.txt" "$WORK/expected.txt" && ED_OK=yes || ED_OK=NO
cmp -s "$WORK/vim.txt" "$WORK/orig.txt" && VIM_OK=yes || VIM_OK=NO

ED_S=$(elapsed "$WORK/ed.time"); VIM_S=$(elapsed "$WORK/vim.time")
ED_KB=$(peak_kb "$WORK/ed.time"); VIM_KB=$(peak_kb "$WORK/vim.time")
echo "file: $LINES lines, $BYTES bytes"
printf '%-8s %8s s %10s KB peak %7.1f bytes/line  format ok: %s\n' \
  editor "$ED_S" "$ED_KB" "$(echo "$ED_KB * 1024 / $LINES" | bc -l)" "$ED_OK"
printf '%-8s %8s s %10s KB peak %7.1f bytes/line  format ok: %s\n' \
  vim "$VIM_S" "$VIM_KB" "$(echo "$VIM_KB * 1024 / $LINES" | bc -l)" "$VIM_OK"

echo
"$BUILD/bin/editor_bench" --benchmark_min_time=0.2
