#!/bin/sh
# Runs every benchmark against the Release build in build-bench (made by `make bench`):
# the Google Benchmark programs of the library and the programs, then the scripts that
# compare each program with its peer tool on the same input in one run.
#   TOPLIST_SIZES  list sizes in MB for toplist (default "1 200"; the README's figures
#                  add 1024, which needs about 3 GB of free disk)
# A script that misses one of its targets exits with 1; the others still run, and this
# script then exits with 1 too.
set -e
missed=""
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build-bench/bin
for b in common_bench editor_bench runpick_bench areahop_bench; do
  if [ -x "$bin/$b" ]; then
    echo "== $b"
    "$bin/$b" --benchmark_min_time=0.2
  fi
done
echo "== describe: 2,000 modules, one process each, against its durable floor, file -b and a do-nothing program"
bash "$root/scripts/describe_bench.sh" "$bin/describe" || missed="$missed describe"
echo "== editor: load and save of a million lines against vim"
BUILD=$root/build-bench bash "$root/scripts/editor_bench.sh" || missed="$missed editor"
echo "== editor: peak memory on 10 MB of CR bytes and of LF bytes"
BUILD=$root/build-bench bash "$root/scripts/editor_memory_bench.sh" || missed="$missed editor-memory"
echo "== toplist: against the floor (cat, cp, sync, mv) and gawk"
# shellcheck disable=SC2086
TOPLIST_BIN=$bin/toplist bash "$root/scripts/toplist_bench.sh" ${TOPLIST_SIZES:-1 200} || missed="$missed toplist"
if [ -n "$missed" ]; then
  echo "bench: targets missed by:$missed"
  exit 1
fi
