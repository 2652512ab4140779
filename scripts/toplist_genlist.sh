#!/bin/sh
# Writes a generated BBS file list of about SIZE_MB megabytes to FILE: entry lines
# with download counters, entries without one, continuation lines (blank and "+"),
# headings, and an old top-ten block near the start. Lines end with CR LF. With
# "ends", a second old block closes the list, so that the whole list lies between
# two blocks and the rewrite goes through every line of it.
#   scripts/toplist_genlist.sh FILE SIZE_MB [ends]
set -e
out=$1
mb=${2:-1}
chunk="$out.chunk"
# One chunk of about 1 MiB of varied lines; the list repeats it.
LC_ALL=C awk 'BEGIN {
  srand(7);
  n = 0;
  while (n < 1048576) {
    i++;
    name = sprintf("F%06d.ZIP", i);
    r = int(rand() * 10);
    if (r < 6) line = sprintf("%-12s [%02d] %s", name, int(rand() * 100), "Tool of the month, shareware, version " i % 10 ".0");
    else if (r < 7) line = sprintf("%-12s  %s", name, "Uploaded without a counter");
    else if (r < 9) line = sprintf("%31s%s", "", "| continues the description of the file above");
    else line = "+ another continuation line, with more words in it";
    if (i % 500 == 0) line = "--- Section " i " ---";
    printf "%s\r\n", line;
    n += length(line) + 2;
  }
}' > "$chunk"
{
  printf 'HEADER.TXT    [00] The list of this area\r\n'
  LC_ALL=C printf ' \311\315[ToP]\315\315\315\315 an old block\273\r\n'
  printf 'OLD.ZIP      [99] an old ranked line\r\n'
  LC_ALL=C printf ' \315\315[ToP]\315\315\315\315\r\n'
  i=0
  while [ "$i" -lt "$mb" ]; do cat "$chunk"; i=$((i + 1)); done
  if [ "${3:-}" = ends ]; then
    LC_ALL=C printf ' \311\315[ToP]\315\315\315\315 an old block\273\r\n'
    LC_ALL=C printf ' \315\315[ToP]\315\315\315\315\r\n'
  fi
} > "$out"
rm -f "$chunk"
