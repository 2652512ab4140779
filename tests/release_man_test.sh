#!/bin/bash
# The manual pages render without a single warning, with man (in a UTF-8 and in the C
# locale) and with groff directly (UTF-8 and ASCII devices), and each has the sections a
# reader looks for.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
src=$BBS_SOURCE
have_man=0
have_groff=0
command -v man >/dev/null 2>&1 && have_man=1
command -v groff >/dev/null 2>&1 && have_groff=1
if [ "$have_man" = 0 ] && [ "$have_groff" = 0 ]; then
  echo "SKIP: neither man nor groff is installed (apt-get install man-db groff-base)"
  exit 0
fi

# The exit statuses each program really ends with (the tests of the programs show them);
# its page lists every one under EXIT STATUS. Every program ends with 255 after Ctrl-C.
declare -A statuses=(
  [editor]="0 1 255"
  [describe]="0 1 5 8 255"
  [runpick]="0 1 8 255"
  [areahop]="0 1 8 255"
  [toplist]="0 8 255"
)

for prog in editor describe runpick areahop toplist; do
  page=$src/man/$prog.1
  if [ ! -f "$page" ]; then
    fail "man/$prog.1 is missing"
    continue
  fi
  if [ "$have_groff" = 1 ]; then
    for dev in utf8 ascii; do
      warnings=$(groff -man -T"$dev" -ww -z "$page" 2>&1)
      [ -z "$warnings" ] || fail "groff -T$dev $prog.1: $warnings"
    done
  fi
  if [ "$have_man" = 1 ]; then
    for loc in C.UTF-8 C; do
      text=$(LC_ALL=$loc MANWIDTH=80 man -l "$page" 2>"${TMPDIR:-/tmp}/man_err.$$")
      warnings=$(cat "${TMPDIR:-/tmp}/man_err.$$")
      rm -f "${TMPDIR:-/tmp}/man_err.$$"
      [ -z "$warnings" ] || fail "LC_ALL=$loc man -l $prog.1: $warnings"
      for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "LINUX ADAPTATIONS" EXAMPLES; do
        printf '%s\n' "$text" | grep -q "^$section\$" || fail "$prog.1 has no $section section"
      done
      printf '%s\n' "$text" | grep -Eq "^ +$prog +- " || fail "$prog.1: NAME does not name $prog"
      # No rendered line runs past the page width (an unbreakable literal would).
      # Counted in characters: awk may count bytes, and the box glyphs take three.
      long=$(printf '%s\n' "$text" | LC_ALL=C.UTF-8 perl -CS -ne 'chomp; if (length > 80) { print; exit }')
      [ -z "$long" ] || fail "$prog.1 ($loc) has a line over 80 columns: $long"
      exits=$(printf '%s\n' "$text" | awk '/^EXIT STATUS$/ { f = 1; next } /^[A-Z]/ { f = 0 }
        f && /^       [0-9]+ / { print $1 }')
      for code in ${statuses[$prog]}; do
        printf '%s\n' "$exits" | grep -qx "$code" || fail "$prog.1 ($loc): EXIT STATUS does not list $code"
      done
      # Each command of EXAMPLES (a bold source line) stands whole on one rendered line,
      # so that it can be copied; a wrapped one would break the command.
      if [ "$have_groff" = 1 ]; then
        dev=utf8
        [ "$loc" = C ] && dev=ascii
        while IFS= read -r cmd; do
          whole=$(printf '.TH X 1\n.SH E\n%s\n' "$cmd" | LC_ALL=$loc groff -man -T$dev -rLL=400n -P-cbou \
            2>/dev/null | grep -v '^ *$' | sed -n '3p' | sed 's/^ *//')
          [ -n "$whole" ] || continue
          printf '%s\n' "$text" | grep -qF -- "$whole" ||
            fail "$prog.1 ($loc): the example '$whole' does not stand on one line"
        done < <(awk '/^\.SH EXAMPLES/ { f = 1; next } /^\.SH/ { f = 0 } f && /^\.B / { print }' "$page")
      fi
    done
  fi
done

finish "release man pages: ok"
