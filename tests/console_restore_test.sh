#!/bin/bash
# The terminal is given back on every way out: a normal end, Ctrl-C (Ctrl-Break, exit
# 255), SIGTERM, SIGHUP (with and without a hangup handler) and a crash. Checked:
# the exit status, the terminal modes (stty), the normal screen and a visible cursor.
. "${BBS_SOURCE:-$(dirname "$0")/..}/tests/tmux_lib.sh"
tmx_require || exit 0
demo="${BBS_BIN:-$(dirname "$0")/../build/bin}/console_demo"
export LANG=C.UTF-8
work=$(mktemp -d)
trap 'tmx_cleanup; rm -rf "$work"' EXIT

# run_case NAME 'demo arguments' ACTION EXPECTED_STATUS (a regular expression)
# ACTION: keys:<tmux keys>, line:<text typed, then Ctrl-C>, signal:<name> or
# twice:<name> (the signal sent two times at once)
run_case() {
  local name=$1 args=$2 action=$3 want=$4
  tmx_start "$name" 80 25 "stty -g > $work/$name.before; $demo $args"
  tmx_wait_screen "$name" console_demo READY 10 || { tmx_fail "$name" "$name: demo did not start"; return; }
  tmx_alternate_on "$name" || fail "$name: not on the alternate screen"
  case $action in
    keys:*) tmx_send "$name" ${action#keys:} ;;
    line:*)
      tmx_send "$name" -l "${action#line:}"
      tmx_wait_for "$name" "${action#line:}" 5
      tmx_send "$name" C-c
      ;;
    signal:* | twice:*)
      local pid
      pid=$(ps -o pid= --ppid "$(tmx_pane_pid "$name")" | tr -d ' ' | head -n 1)
      kill -s "${action#*:}" "$pid"
      # A closing terminal sends SIGHUP twice; the second must not cut the first short.
      [[ $action == twice:* ]] && kill -s "${action#*:}" "$pid"
      ;;
  esac
  tmx_wait_idle "$name" 20 || fail "$name: the program did not end"
  local code
  code=$(tmx_run_status "$name")
  [[ $code =~ ^($want)$ ]] || fail "$name: exit status $code, want $want"
  tmx_alternate_on "$name" && fail "$name: still on the alternate screen"
  [ "$(tmx display-message -p -t "$name" '#{cursor_flag}')" = 1 ] || fail "$name: cursor hidden"
  [ "$(tmx display-message -p -t "$name" '#{keypad_cursor_flag}')" = 0 ] ||
    fail "$name: the cursor keys were left in application mode"
  tmx_send "$name" -l "stty -g > $work/$name.after"
  tmx_send "$name" Enter
  wait_until 20 test -s "$work/$name.after"
  cmp -s "$work/$name.before" "$work/$name.after" || fail "$name: terminal modes not restored"
  tmx_kill "$name"
  [ "$fails" = 0 ] && echo "ok: $name"
}

run_case normal "keys --hidden" keys:C-q 0
run_case ctrl-c "keys --block" keys:C-c 255
run_case ctrl-c-in-line "line --underline" line:abc 255
run_case sigterm "keys" signal:TERM 143
run_case sighup "keys" signal:HUP 129
# 139 is SIGSEGV's status; a sanitizer build ends with 1 after its report.
run_case crash "crash" keys:x "139|1"

# With a hangup handler: the handler runs after the terminal is restored, then the
# program ends with 128 + signal.
rm -f "$work/hangup.txt"
export CONSOLE_DEMO_HANGUP_FILE="$work/hangup.txt"
run_case hangup-handler "hangup" signal:HUP 129
[ "$(cat "$work/hangup.txt" 2>/dev/null)" = "HANDLER 1" ] || fail "hangup handler did not run"
rm -f "$work/hangup.txt"
run_case term-handler "hangup" signal:TERM 143
[ "$(cat "$work/hangup.txt" 2>/dev/null)" = "HANDLER 15" ] || fail "term handler did not run"
rm -f "$work/hangup.txt"
run_case hup-twice-handler "hangup" twice:HUP 129
[ "$(cat "$work/hangup.txt" 2>/dev/null)" = "HANDLER 1" ] || fail "handler cut short by a second SIGHUP"
# tmux closing the terminal: its SIGHUP, then the kernel's at the end of the input.
# The leak check at exit is off here: on a loaded machine LeakSanitizer's own thread
# stop can hang for ever in a process whose terminal is gone (the other cases check
# the same exit path for leaks).
for i in 1 2 3; do
  rm -f "$work/hangup.txt"
  tmx_start tk 80 25 "ASAN_OPTIONS=detect_leaks=0 $demo hangup"
  tmx_wait_screen tk console_demo READY 10 || fail "tmux close: demo did not start"
  tmx_kill tk
  wait_until 20 test -s "$work/hangup.txt"
  [ "$(cat "$work/hangup.txt" 2>/dev/null)" = "HANDLER 1" ] || fail "tmux close $i: handler did not run"
done
unset CONSOLE_DEMO_HANGUP_FILE

# Ctrl-C on the normal screen: "^C" and CR LF are seen.
tmx_start cn 80 25 "$demo keys --normal"
tmx_wait_screen cn console_demo READY 10 || fail "ctrl-c normal: demo did not start"
tmx_send cn -l "ab"
tmx_send cn C-c
tmx_wait_idle cn 10 || fail "ctrl-c normal: the program did not end"
[ "$(tmx_run_status cn)" = 255 ] || fail "ctrl-c normal: exit status"
tmx_capture cn | grep -qx '97 98 \^C' || fail "ctrl-c normal: no ^C after the output: $(tmx_capture cn | head -3)"
tmx_kill cn

# A child program gets the normal screen and the terminal's own modes; the program
# takes the terminal back afterwards.
tmx_start ch 80 25 "echo SHELL-SCREEN; stty -g > $work/ch.before; $demo child 'echo CHILD-RAN; stty -g > $work/ch.child'"
tmx_wait_screen ch console_demo READY 10 || fail "child: demo did not start"
tmx_send ch x
tmx_wait_for ch BACK 10 || fail "child: the program did not draw again"
tmx_alternate_on ch || fail "child: not back on the alternate screen"
cmp -s "$work/ch.before" "$work/ch.child" || fail "child: the child did not get the terminal's modes"
tmx_send ch x
tmx_wait_idle ch 10 || fail "child: the program did not end"
after=$(tmx_capture ch)
grep -q CHILD-RAN <<<"$after" || fail "child: its output is not on the normal screen"
grep -q SHELL-SCREEN <<<"$after" || fail "child: the shell's screen is lost"
tmx_kill ch

finish "ok: console restore"
