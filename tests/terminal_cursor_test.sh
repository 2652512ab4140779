#!/usr/bin/env bash
# Terminals without an alternate screen (vt100, the Linux console) keep the program's
# screen: the cursor must stay where the program left it, for the prompt that follows:
# column 1 of row 20 after the editor's save, column 1 of row 1 after the chooser's Esc,
# the start of the line after "^C" after Ctrl-Break. TERM=dumb is refused with a line
# naming the program and TERM, before anything is drawn.
set -u
: "${BBS_BIN:?BBS_BIN must name the bin directory of the build}"
: "${BBS_SOURCE:=$(cd "$(dirname "$0")/.." && pwd)}"
# shellcheck source=/dev/null
source "$BBS_SOURCE/tests/tmux_lib.sh"
tmx_require || exit 0
infocmp vt100 >/dev/null 2>&1 || { echo "SKIP: no vt100 terminfo entry"; exit 0; }

WORK=$(mktemp -d)
S="cursor$$"
trap 'tmx_kill "$S"; tmx_cleanup; rm -rf "$WORK"' EXIT
fail_session=$S
printf 'A: Alpha\r\n\techo alpha\r\n' > "$WORK/T.MNU"

# check LABEL ROWS PROGRAM COMMAND KEYS WANT: WANT is "x,y" of the cursor (0-based)
# once PROGRAM has ended and before anything else is written.
check() {
  local label=$1 rows=$2 program=$3 command=$4 keys=$5 want=$6
  tmx_start "$S" 80 "$rows" "cd $WORK && TERM=vt100 $command; touch done; sleep 30"
  if ! tmx_wait_program "$S" "$program" 10; then
    fail "$label: $program did not start"
    tmx_kill "$S"
    return
  fi
  # The program reads the keys once it has the terminal (nothing flushes its input).
  # shellcheck disable=SC2086
  tmx_send "$S" $keys
  wait_until 20 test -e "$WORK/done" || fail "$label: $program did not end"
  local got
  got=$(tmx display-message -p -t "$S" '#{cursor_x},#{cursor_y}')
  [ "$got" = "$want" ] || fail "$label: cursor at $got, wanted $want"
  tmx_capture "$S" | grep -q '\$<' && fail "$label: padding marks reached the screen"
  tmx_kill "$S"
  rm -f "$WORK/done"
}

check "editor save, 25 rows" 25 editor "$BBS_BIN/editor a.txt" "h i Escape" "0,19"
check "editor save, 24 rows" 24 editor "$BBS_BIN/editor b.txt" "h i Escape" "0,18"
check "editor Ctrl-Break" 25 editor "$BBS_BIN/editor c.txt" "h i C-c" "0,2"
check "chooser Esc" 25 runpick "$BBS_BIN/runpick T.MNU" "Escape" "0,0"

# TERM=dumb: one line on standard error naming the program and TERM, status 1, and
# nothing on standard output (nothing drawn).
for run in "editor d.txt" "runpick T.MNU"; do
  program=${run%% *}
  (cd "$WORK" && TERM=dumb script -qec "$BBS_BIN/$run 2>err; echo \$? > rc" /dev/null > out)
  [ "$(cat "$WORK/rc")" = 1 ] || fail "$program under TERM=dumb: status $(cat "$WORK/rc")"
  grep -q "^$program: .*\"dumb\" (TERM)" "$WORK/err" ||
    fail "$program under TERM=dumb: standard error '$(cat "$WORK/err")'"
  [ -e "$WORK/d.txt" ] && fail "$program under TERM=dumb wrote d.txt"
  tr -d '\r\n' < "$WORK/out" | grep -q . && fail "$program under TERM=dumb drew: $(od -c "$WORK/out" | head -3)"
  rm -f "$WORK/err" "$WORK/rc" "$WORK/out"
done

finish "terminal cursor: all passed"
