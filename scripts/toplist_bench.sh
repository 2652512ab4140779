#!/bin/bash
# Times toplist on generated file lists against
#   the durable floor: cat reading the list twice, cp writing it once, a flush of the
#              copy (sync FILE), a rename over the list and a flush of the directory
#              (sync .): the least a safe two-pass rewrite has to do;
#   gawk (and mawk when installed): the same scan, ranking and rewrite as an awk script.
# The tools alternate round by round in one run, so they see the same machine state;
# the medians count. It reports peak memory (maximum resident set size) of toplist for
# each size. Each size is run twice: with one old block near the start of the list
# (SIZE), and with a second one at its end (SIZE/2, awk peers not timed there).
#
# Targets, checked at the end (exit status 1 when one is missed, 0 otherwise):
#   toplist at most 1.3 times the floor on every list of 200 MB or more,
#   at least 15 times faster than gawk there,
#   peak memory at most 4 MiB on every size, and flat (within 1 MiB from the
#   smallest list to the largest).
#
#   scripts/toplist_bench.sh [SIZE_MB ...]        default: 1 200 1024
# Environment: TOPLIST_BIN (default: a Release build in build-toplist-bench),
#   BENCH_DIR (default: $TMPDIR or /tmp), ROUNDS (default 5; the median counts),
#   AWK_ROUNDS (default 1), MAX_RATIO (1.3), MIN_SPEEDUP (15), MAX_PEAK_KIB (4096).
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1 200 1024)
rounds=${ROUNDS:-5}
awk_rounds=${AWK_ROUNDS:-1}
max_ratio=${MAX_RATIO:-1.3}
min_speedup=${MIN_SPEEDUP:-15}
max_peak=${MAX_PEAK_KIB:-4096}
missed=()
peaks=()

if [ -z "${TOPLIST_BIN:-}" ]; then
  cmake -S "$root" -B "$root/build-toplist-bench" -DCMAKE_BUILD_TYPE=Release -DBBS_TESTS=OFF >/dev/null
  cmake --build "$root/build-toplist-bench" -j"$(nproc)" --target toplist >/dev/null
  TOPLIST_BIN=$root/build-toplist-bench/bin/toplist
fi
command -v gawk >/dev/null || { echo "gawk is needed (apt-get install gawk)" >&2; exit 1; }

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/toplist_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# The peer: what a sysop might write in awk for the same job.
cat > toplist.awk <<'AWK'
BEGIN {
  RS = "\r\n"; ORS = "\r\n"
  open_mark = " \311\315[ToP]\315"; close_mark = " \315\315[ToP]\315"
  for (i = 1; i <= 10; i++) { cnt[i] = 0; top[i] = " [Empty.ToP]" }
  files = 0; downloads = 0; inblock = 0
  while ((getline l < "FILES.BBS") > 0) {
    l = substr(l, 1, 255)
    if (inblock) { if (substr(l, 1, 9) == close_mark) inblock = 0; continue }
    if (substr(l, 1, 9) == open_mark) { inblock = 1; continue }
    c = substr(l, 1, 1)
    if (l == "" || c == " " || c == "+") continue
    files++
    if (length(l) > 17 && substr(l, 14, 1) == "[" && substr(l, 17, 1) == "]" &&
        substr(l, 15, 2) ~ /^[0-9][0-9]$/) {
      v = substr(l, 15, 2) + 0
      downloads += v
      if (v >= cnt[10]) {
        for (k = 1; cnt[k] > v; k++) ;
        for (j = 10; j > k; j--) { cnt[j] = cnt[j - 1]; top[j] = top[j - 1] }
        cnt[k] = v; top[k] = substr(l, 1, 79)
      }
    }
  }
  close("FILES.BBS")
  eq = "\315\315\315\315\315\315\315\315\315\315"
  eq70 = eq eq eq eq eq eq eq
  blk = " \311\315[ToP]" substr(eq70, 1, 69) "\273" ORS
  blk = blk " \272                      Top downloaded files of this area                    \272" ORS
  blk = blk " \310" eq70 "\315\315\315\315\315\274" ORS
  for (i = 1; i <= 10; i++) blk = blk prefix top[i] ORS
  blk = blk " \315\315[Area Statistic]" substr(eq70, 1, 59) ORS
  blk = blk "    Total Files: " files "     Total Downloads: " downloads "     Updated: " today ORS
  blk = blk " \315\315[ToP]" eq70 ORS
  printf "%s", blk > "FILES.TOP"
  close("FILES.TOP")
  inblock = 0
  while ((getline l < "FILES.BBS") > 0) {
    l = substr(l, 1, 255)
    if (inblock) { if (substr(l, 1, 9) == close_mark) inblock = 0; continue }
    if (substr(l, 1, 9) == open_mark) { inblock = 1; printf "%s", blk > "FILES.TMP"; continue }
    print l > "FILES.TMP"
  }
  close("FILES.BBS")
  close("FILES.TMP")
  system("sync FILES.TMP && mv FILES.TMP FILES.BBS")
}
AWK

today=$(date +%-d.%-m.%Y)
# Wall seconds of one command.
seconds() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
floor_run() {
  cat FILES.BBS >/dev/null
  cat FILES.BBS >/dev/null
  cp FILES.BBS FILES.CPY
  sync FILES.CPY
  mv FILES.CPY FILES.BBS
  sync .
}
peak_kib() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
  else
    echo "?"
  fi
}

printf '%-8s %9s %9s %7s %9s %8s %9s %8s %10s\n' size floor toplist ratio gawk speedup mawk speedup "peak KiB"
for mb in "${sizes[@]}"; do
  for layout in start ends; do
    avail=$(df -Pk . | awk 'NR == 2 { print $4 }')
    if [ "$avail" -lt $((mb * 1024 * 5 / 2 + 65536)) ]; then
      echo "${mb} MB: not enough free space in $work" >&2
      continue
    fi
    label="${mb}MB"
    if [ $layout = ends ]; then
      label="${mb}MB/2"
      sh "$root/scripts/toplist_genlist.sh" FILES.BBS "$mb" ends
    else
      sh "$root/scripts/toplist_genlist.sh" FILES.BBS "$mb"
    fi
    cat FILES.BBS >/dev/null
    # The tools must agree before their times mean anything.
    "$TOPLIST_BIN" /Ts >/dev/null
    ours=$(cat FILES.BBS FILES.TOP | md5sum)
    gawk -v prefix=" s " -v today="$today" -f toplist.awk
    if [ "$(cat FILES.BBS FILES.TOP | md5sum)" != "$ours" ]; then
      echo "${label}: gawk's result differs from toplist's" >&2
      exit 1
    fi
    f=() t=()
    for ((r = 0; r < rounds; r++)); do
      f+=("$(seconds floor_run)")
      t+=("$(seconds "$TOPLIST_BIN" /Ts)")
    done
    # The awk peers are timed on the first layout only; they take long.
    g=("-") m=("-")
    if [ $layout = start ]; then
      g=()
      for ((r = 0; r < awk_rounds; r++)); do
        g+=("$(seconds gawk -v prefix=" s " -v today="$today" -f toplist.awk)")
      done
      if command -v mawk >/dev/null; then
        m=()
        for ((r = 0; r < awk_rounds; r++)); do
          m+=("$(seconds mawk -v prefix=" s " -v today="$today" -f toplist.awk)")
        done
      fi
    fi
    fm=$(median "${f[@]}"); tm=$(median "${t[@]}"); gm=$(median "${g[@]}"); mm=$(median "${m[@]}")
    peak=$(peak_kib "$TOPLIST_BIN" /Ts)
    ratio=$(awk -v a="$tm" -v b="$fm" 'BEGIN { printf "%.2f", a / b }')
    speedup() { awk -v a="$1" -v b="$tm" 'BEGIN { if (a == "-") print "-"; else printf "%.1fx", a / b }'; }
    secs() { if [ "$1" = - ]; then echo -; else echo "${1}s"; fi; }
    printf '%-8s %9s %9s %7s %9s %8s %9s %8s %10s\n' "$label" "$(secs "$fm")" "$(secs "$tm")" \
      "$ratio" "$(secs "$gm")" "$(speedup "$gm")" "$(secs "$mm")" "$(speedup "$mm")" "$peak"
    rm -f FILES.BBS FILES.TOP FILES.TMP FILES.CPY
    # The targets: speed on the large lists, memory on all of them.
    if [ "$mb" -ge 200 ]; then
      awk -v r="$ratio" -v m="$max_ratio" 'BEGIN { exit !(r > m) }' &&
        missed+=("$label: toplist takes ${ratio} times the floor (at most $max_ratio)")
      if [ "$gm" != - ]; then
        awk -v g="$gm" -v t="$tm" -v s="$min_speedup" 'BEGIN { exit !(g / t < s) }' &&
          missed+=("$label: toplist is only $(speedup "$gm") faster than gawk (at least ${min_speedup}x)")
      fi
    fi
    if [ "$peak" != "?" ]; then
      peaks+=("$peak")
      [ "$peak" -gt "$max_peak" ] && missed+=("$label: peak memory $peak KiB (at most $max_peak)")
    fi
  done
done

if [ ${#peaks[@]} -gt 1 ]; then
  low=$(printf '%s\n' "${peaks[@]}" | sort -n | head -1)
  high=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -1)
  [ $((high - low)) -gt 1024 ] && missed+=("peak memory grows with the list: $low KiB to $high KiB")
fi
if [ ${#missed[@]} -gt 0 ]; then
  printf 'MISSED: %s\n' "${missed[@]}"
  exit 1
fi
echo "toplist: every target met (ratio <= $max_ratio, gawk >= ${min_speedup}x, peak <= $max_peak KiB, flat)"
