#!/usr/bin/env bash
# runpick in a real terminal (tmux): the menu box, an entry chosen with the keys and
# run in the terminal with its "!" macros, Esc, and the help text.
set -u

: "${BBS_BIN:?BBS_BIN must name the bin directory of the build}"
: "${BBS_SOURCE:?BBS_SOURCE must name the source root}"
# shellcheck source=tests/tmux_lib.sh
source "$BBS_SOURCE/tests/tmux_lib.sh"
tmx_require || exit 0

scratch=$(mktemp -d)
cleanup() {
  tmx_cleanup
  rm -rf "$scratch"
}
trap cleanup EXIT

# The menu as the file managers keep it: CR LF line ends.
printf '%s\r\n' \
  '; runpick end-to-end menu' \
  'A: Say hello' \
  '    echo hello-from-runpick' \
  '    cp !.! copied.out' \
  'B: Second entry' \
  '    echo second > second.out' \
  > "$scratch/VC.MNU"
printf 'the notes\n' > "$scratch/my notes;x.txt"

start() {  # start NAME 'runpick arguments'
  tmx_start "$1" 80 25 "cd '$scratch' && '$BBS_BIN/runpick' $2; echo \"EXIT=\$?\""
}

# True when the pane of $1 with its colours differs from $2 (an earlier
# tmx_capture_esc): the bar has moved, which changes no character.
colours_changed() { [ "$(tmx_capture_esc "$1")" != "$2" ]; }

# True when an entry's batch runs in the foreground of the terminal of pane $1:
# runpick waits for the shell it started, neither is stopped, and the terminal is in
# its normal mode again (line editing), where what is typed waits for the command.
batch_in_foreground() {
  local tty procs rp modes
  tty=$(tmx display-message -p -t "$1" '#{pane_tty}' 2>/dev/null) || return 1
  procs=$(ps -t "${tty#/dev/}" -o ppid=,pid=,stat=,comm= 2>/dev/null)
  rp=$(awk '$4 == "runpick" && $3 ~ /[+]/ && $3 !~ /T/ { print $2; exit }' <<<"$procs")
  [[ -n "$rp" ]] || return 1
  awk -v rp="$rp" '$1 == rp && $3 ~ /[+]/ && $3 !~ /T/ { found = 1 } END { exit !found }' \
    <<<"$procs" || return 1
  modes=" $(stty -F "$tty" -a 2>/dev/null | tr '\n;' '  ') "
  [[ "$modes" == *" icanon "* ]]
}

# Enter on the first entry: its commands run in the terminal, on the named file.
start rp_run "'/F:my notes;x.txt'"
if tmx_wait_screen rp_run runpick 'Program menu' 30; then
  screen=$(tmx_capture rp_run)
  grep -q 'A: Say hello' <<<"$screen" || fail "first entry not shown"
  grep -q 'B: Second entry' <<<"$screen" || fail "second entry not shown"
  grep -q '╔' <<<"$screen" || fail "no frame"
  tmx_send rp_run Enter
  if tmx_wait_for rp_run 'EXIT=0' 30; then
    # The screen was cleared before the batch ran: its output starts on the top row.
    [[ "$(tmx_capture rp_run | head -n 1)" == "hello-from-runpick" ]] ||
      fail "command output not at the top of a cleared screen"
    [[ "$(cat "$scratch/copied.out" 2>/dev/null)" == "the notes" ]] || fail "macro did not name the file"
    [[ ! -e "$scratch/RUNPICK.BAT" ]] || fail "RUNPICK.BAT left behind"
  else
    fail "run did not end with exit 0"
    tmx_capture rp_run
  fi
else
  fail "menu not shown"
  tmx_capture rp_run
fi

# Down and Enter: the second entry.
start rp_down ""
if tmx_wait_screen rp_down runpick 'Program menu' 30; then
  before=$(tmx_capture_esc rp_down)
  tmx_send rp_down Down
  wait_until 30 colours_changed rp_down "$before" || fail "Down did not move the bar"
  tmx_send rp_down Enter
  tmx_wait_for rp_down 'EXIT=0' 10 || fail "second run did not end with exit 0"
  [[ "$(cat "$scratch/second.out" 2>/dev/null)" == "second" ]] || fail "second entry did not run"
else
  fail "menu not shown for Down"
fi

# Esc: nothing runs, exit 0.
rm -f "$scratch/second.out" "$scratch/copied.out"
start rp_esc ""
if tmx_wait_screen rp_esc runpick 'Program menu' 30; then
  tmx_send rp_esc Escape
  tmx_wait_for rp_esc 'EXIT=0' 10 || fail "Esc did not end with exit 0"
  [[ ! -e "$scratch/second.out" && ! -e "$scratch/copied.out" ]] || fail "Esc ran something"
  [[ ! -e "$scratch/RUNPICK.BAT" ]] || fail "Esc left RUNPICK.BAT"
else
  fail "menu not shown for Esc"
fi

# Ctrl-Z while an entry's command waits for a line stops the job, and fg goes on with
# it in the terminal's normal mode: the line typed afterwards reaches the command.
mkdir -p "$scratch/stop"
printf '%s\r\n' 'Read a line' '    read x; echo "got-$x" > read.out' > "$scratch/stop/VC.MNU"
tmx_start rp_stop 80 25 "cd '$scratch/stop' && '$BBS_BIN/runpick'"
if tmx_wait_screen rp_stop runpick 'Read a line' 30; then
  tmx_send rp_stop Enter
  wait_until 30 batch_in_foreground rp_stop || fail "the entry's command did not start"
  tmx_send rp_stop C-z
  if tmx_wait_for rp_stop 'Stopped' 30; then
    tmx_send rp_stop -l 'fg'
    tmx_send rp_stop Enter
    wait_until 30 batch_in_foreground rp_stop || fail "fg did not bring the job back"
    tmx_send rp_stop -l 'abc'
    tmx_send rp_stop Enter
    wait_until 30 test -s "$scratch/stop/read.out" || true
    [[ "$(cat "$scratch/stop/read.out" 2>/dev/null)" == "got-abc" ]] ||
      fail "after Ctrl-Z and fg the command did not get its line"
  else
    fail "Ctrl-Z did not stop the job"
    tmx_capture rp_stop
  fi
else
  fail "menu not shown for the stop case"
fi

# A menu kept beside the installed program is found from any directory that holds none.
mkdir -p "$scratch/inst" "$scratch/empty"
cp "$BBS_BIN/runpick" "$scratch/inst/runpick"
printf '%s\r\n' 'Installed menu' '  echo beside > beside.out' > "$scratch/inst/nc.mnu"
tmx_start rp_own 80 25 "cd '$scratch/empty' && '$scratch/inst/runpick'; echo \"EXIT=\$?\""
if tmx_wait_screen rp_own runpick 'Installed menu' 30; then
  tmx_send rp_own Enter
  tmx_wait_for rp_own 'EXIT=0' 10 || fail "installed menu run did not end with exit 0"
  [[ "$(cat "$scratch/empty/beside.out" 2>/dev/null)" == "beside" ]] || fail "installed menu entry did not run"
else
  fail "menu beside the program not found"
  tmx_capture rp_own
fi

# A terminal without an alternate screen (the Linux console): what the commands wrote
# stays on the screen after runpick ends; the menu is not drawn over it again.
rm -f "$scratch/copied.out"
tmx_start rp_noalt 80 25 "cd '$scratch' && TERM=linux '$BBS_BIN/runpick'; echo \"EXIT=\$?\""
if tmx_wait_screen rp_noalt runpick 'Program menu' 30; then
  tmx_send rp_noalt Enter
  if tmx_wait_for rp_noalt 'EXIT=0' 30; then
    tmx_capture rp_noalt | grep -q 'hello-from-runpick' ||
      fail "commands' output wiped at exit on a terminal without an alternate screen"
  else
    fail "run without an alternate screen did not end with exit 0"
  fi
else
  fail "menu not shown with TERM=linux"
  tmx_capture rp_noalt
fi

# Hostile names given with /F: reach the commands whole whether the macro stands in
# double or single quotes, and the shell runs nothing of them. A user's own
# "runpick.bat" in the directory is neither run nor deleted.
mkdir -p "$scratch/names"
printf '%s\r\n' \
  'Q: Quoted names' \
  '    printf '"'"'%s\n'"'"' "!.!" > got_double' \
  '    printf '"'"'%s\n'"'"' '"'"'!.!'"'"' > got_single' \
  > "$scratch/names/VC.MNU"
printf 'echo the users own > users.out\r\n' > "$scratch/names/runpick.bat"
names=('$(touch PWNED)' '`touch PWNED`' "it's \"quoted\".txt" 'a;touch PWNED' $'line\nbreak')
for i in "${!names[@]}"; do
  name=${names[$i]}
  rm -f "$scratch/names/got_double" "$scratch/names/got_single"
  printf 'exec %q %q\n' "$BBS_BIN/runpick" "/F:$name" > "$scratch/names/run.sh"
  tmx_start "rp_name$i" 80 25 "cd '$scratch/names' && bash ./run.sh; echo \"EXIT=\$?\""
  if tmx_wait_for "rp_name$i" 'Quoted names' 30; then
    tmx_send "rp_name$i" Enter
    tmx_wait_for "rp_name$i" 'EXIT=0' 10 || fail "run with name $i did not end with exit 0"
    [[ "$(cat "$scratch/names/got_double" 2>/dev/null; echo .)" == "$name   "$'\n.' ]] ||
      fail "name $i inside double quotes did not arrive whole"
    [[ "$(cat "$scratch/names/got_single" 2>/dev/null; echo .)" == "$name   "$'\n.' ]] ||
      fail "name $i inside single quotes did not arrive whole"
  else
    fail "menu not shown for name $i"
  fi
  [[ ! -e "$scratch/names/PWNED" ]] || fail "name $i was run as a command"
  rm -f "$scratch/names/PWNED"
done
[[ "$(cat "$scratch/names/runpick.bat" 2>/dev/null)" == $'echo the users own > users.out\r' ]] ||
  fail "the user's runpick.bat was changed or deleted"
[[ ! -e "$scratch/names/users.out" ]] || fail "the user's runpick.bat was run"
[[ ! -e "$scratch/names/RUNPICK.BAT" ]] || fail "RUNPICK.BAT left behind"

# A body line of 300 characters runs whole, not cut after 255.
mkdir -p "$scratch/long"
deep=area/$(printf 'd%.0s' {1..60})/$(printf 'e%.0s' {1..60})/$(printf 'f%.0s' {1..60})/$(printf 'g%.0s' {1..98})
mkdir -p "$scratch/long/$deep"
touch "$scratch/long/$deep/old" "$scratch/long/$deep/keep"
line="    rm -f $deep/old"
((${#line} == 300)) || fail "the long body line has ${#line} characters, not 300"
printf '%s\r\n' 'Long line' "$line" > "$scratch/long/VC.MNU"
tmx_start rp_long 80 25 "cd '$scratch/long' && '$BBS_BIN/runpick'; echo \"EXIT=\$?\""
if tmx_wait_for rp_long 'Long line' 30; then
  tmx_send rp_long Enter
  tmx_wait_for rp_long 'EXIT=0' 10 || fail "long line run did not end with exit 0"
  [[ ! -e "$scratch/long/$deep/old" ]] || fail "the 300-character command was cut"
  [[ -e "$scratch/long/$deep/keep" ]] || fail "the long command removed more than it named"
else
  fail "menu not shown for the long line"
fi

# Standard output closed: the commands get /dev/null there, no terminal handle that
# the console opened, and still the handles the caller gave (7 here). The listing is
# made in a subshell, so that the batch shell's own handles are not redirected.
mkdir -p "$scratch/closed"
printf '%s\r\n' 'Handles' '    (ls -l /proc/$$/fd) > fds.out' > "$scratch/closed/VC.MNU"
tmx_start rp_closed 80 25 "cd '$scratch/closed' && '$BBS_BIN/runpick' >&- 7</dev/zero; echo \"EXIT=\$?\""
if tmx_wait_for rp_closed 'Handles' 30; then
  tmx_send rp_closed Enter
  if tmx_wait_for rp_closed 'EXIT=0' 30; then
    fds=$(cat "$scratch/closed/fds.out" 2>/dev/null)
    grep -Eq ' 1 -> /dev/null$' <<<"$fds" || fail "with standard output closed, the commands' is not /dev/null"
    grep -Eq ' 7 -> /dev/zero$' <<<"$fds" || fail "the caller's handle 7 did not reach the commands"
    if grep -E ' ([3-9]|[1-9][0-9]+) -> /dev/(pts/|tty)' <<<"$fds"; then
      fail "a terminal handle of the console leaked to the commands"
    fi
    grep -q ' 1 -> ' <<<"$fds" || echo "$fds"
  else
    fail "run with standard output closed did not end with exit 0"
    tmx_capture rp_closed
  fi
else
  fail "menu not shown with standard output closed"
  tmx_capture rp_closed
fi

# The help text comes out below what the terminal showed (nothing is cleared) and
# stays, exit 8.
tmx_start rp_help 80 25 "cd '$scratch' && echo before-the-help && '$BBS_BIN/runpick' -h; echo \"EXIT=\$?\""
if tmx_wait_for rp_help 'EXIT=8' 30; then
  screen=$(tmx_capture rp_help)
  grep -qF 'RUNPICK drive:path\name /F:filename' <<<"$screen" || fail "help text not shown"
  grep -qx 'before-the-help' <<<"$screen" || fail "the help text cleared the screen"
  [[ "$(grep -n -m1 'Program menu 1.1' <<<"$screen" | cut -d: -f1)" -gt \
     "$(grep -n -m1 '^before-the-help$' <<<"$screen" | cut -d: -f1)" ]] 2>/dev/null ||
    fail "the help text is not below the earlier output"
else
  fail "help did not end with exit 8"
  tmx_capture rp_help
fi

finish "runpick end-to-end: all passed"
