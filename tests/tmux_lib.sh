# A small tmux driver for end-to-end tests of the full-screen programs.
#
# Source it from a test script:
#   . "$BBS_SOURCE/tests/tmux_lib.sh"
#   tmx_require || exit 0          # no tmux: the test is skipped
#   tmx_start ed 80 25 "$BBS_BIN/editor notes.txt"
#   tmx_wait_program ed editor || tmx_fail ed "editor did not start"
#   tmx_wait_for ed 'Line 1' || tmx_fail ed "editor did not show the file"
#   tmx_send ed C-x
#   tmx_wait_idle ed               # the program has ended
#   [ "$(tmx_run_status ed)" = 0 ] || fail "exit status"
#   tmx_kill ed
#
# Functions: tmx_require, tmx_start NAME COLS ROWS 'command', tmx_send NAME keys...,
# tmx_wait_program NAME PROGRAM [timeout], tmx_wait_screen NAME PROGRAM text [timeout],
# tmx_wait_for NAME text [timeout], tmx_wait_gone NAME text [timeout],
# tmx_wait_change NAME screen [timeout], tmx_wait_program_gone NAME PROGRAM [timeout],
# tmx_wait_idle NAME [timeout], tmx_capture NAME, tmx_capture_esc NAME,
# tmx_run_status NAME, tmx_pane_pid NAME, tmx_alternate_on NAME, tmx_fail NAME msg,
# tmx_kill NAME, and tmx (tmux itself on the private server, for anything else:
# tmx resize-window -t NAME -x 60 -y 20, tmx pipe-pane ...).
#
# The failure helpers (fail, die, finish) come with it from test_lib.sh.
#
# Every session lives on a private tmux server (socket bbs-test-<pid>-<random>), so
# the user's own tmux server is never touched; tmx_cleanup (run at exit) kills it, and
# runs test_cleanup (test_lib.sh). A script that sets its own EXIT trap should call
# tmx_cleanup from it.

# shellcheck source=tests/test_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"

TMX_SOCKET="${TMX_SOCKET:-bbs-test-$$-$RANDOM}"

tmx() { tmux -L "$TMX_SOCKET" -f /dev/null "$@"; }

# tmx_require: non-zero with a message when tmux is missing (callers exit 0 then).
tmx_require() {
  if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed"
    return 1
  fi
  return 0
}

tmx_cleanup() {
  tmx kill-server >/dev/null 2>&1 || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$TMX_SOCKET"
  test_cleanup
}
trap tmx_cleanup EXIT

# tmx_start NAME COLS ROWS 'shell command'
# A detached session NAME of COLS x ROWS running bash (no rc files) in the current
# directory; the command is run in it, and the shell stays after it ends so its
# exit status and the restored terminal can be inspected. TERM inside is tmux's
# default (tmux-256color or screen) unless TMX_TERM is set (for example xterm-256color).
# The command reaches the shell through its environment, and the line typed is
# `eval "$TMX_COMMAND"`: what the shell echoes is that short line wherever the test's
# files lie, so it never wraps and never holds a text that a test waits for.
tmx_start() {
  local name=$1 cols=$2 rows=$3 cmd=$4
  # A server that is still shutting down (its last session just killed) refuses the
  # new session with "server exited unexpectedly": then the start is tried again.
  local try
  for try in 1 2 3 4 5; do
    tmx new-session -d -s "$name" -x "$cols" -y "$rows" -e "TMX_COMMAND=$cmd" \
      "env PS1='$ ' PROMPT_COMMAND= HISTFILE=/dev/null ${TMX_TERM:+TERM=$TMX_TERM} bash --norc --noprofile -i" &&
      break
    [ "$try" = 5 ] && return 1
    sleep 0.2
  done
  tmx set-option -t "$name" -g status off >/dev/null 2>&1
  tmx resize-window -t "$name" -x "$cols" -y "$rows" >/dev/null 2>&1
  # Wait for the prompt before typing (a busy machine may take seconds to start bash).
  tmx_prompt() { tmx capture-pane -p -t "$1" 2>/dev/null | grep -q '\$'; }
  wait_until 30 tmx_prompt "$name"
  if [ -n "$cmd" ]; then
    tmx send-keys -t "$name" -l -- 'eval "$TMX_COMMAND"'
    tmx send-keys -t "$name" Enter
  fi
}

# tmx_in_program NAME PROGRAM: true while PROGRAM runs on the pane's terminal and the
# terminal is in a full-screen program's mode: no line editing, no echo, no flow
# control. (A shell at its prompt edits the line itself in that mode too, but before
# it starts a program it gives the terminal back. The program is looked for among all
# the terminal's processes: one started by a script or in $( ) is not the leader of
# the foreground process group, which tmux names.)
tmx_in_program() {
  local name=$1 program=$2 tty modes
  tty=$(tmx display-message -p -t "$name" '#{pane_tty}' 2>/dev/null)
  [ -n "$tty" ] || return 1
  ps -t "${tty#/dev/}" -o comm= 2>/dev/null | grep -qxF -- "$program" || return 1
  modes=" $(stty -F "$tty" -a 2>/dev/null | tr '\n;' '  ') "
  case $modes in *" -icanon "*) ;; *) return 1 ;; esac
  case $modes in *" -echo "*) ;; *) return 1 ;; esac
  case $modes in *" -ixon "*) ;; *) return 1 ;; esac
}

# tmx_wait_program NAME PROGRAM [timeout_s]: waits until PROGRAM (its file name, as in
# `editor`) has taken the pane's terminal (tmx_in_program); the keys sent from then on
# are the program's. Non-zero on timeout (default 10 s).
tmx_wait_program() {
  local name=$1 program=$2 timeout=${3:-10}
  local end=$((SECONDS + timeout))
  while :; do
    tmx_in_program "$name" "$program" && return 0
    if [ "$SECONDS" -ge "$end" ]; then
      return 1
    fi
    sleep 0.05
  done
}

# tmx_wait_screen NAME PROGRAM 'text' [timeout_s]: waits for PROGRAM to take the
# terminal, then for its screen to show text (a fixed string).
tmx_wait_screen() {
  local name=$1 program=$2 text=$3 timeout=${4:-10}
  tmx_wait_program "$name" "$program" "$timeout" && tmx_wait_for "$name" "$text" "$timeout"
}

# tmx_send NAME tmux-send-keys-args...   (for example: tmx_send ed -l 'text'; tmx_send ed Enter)
tmx_send() {
  local name=$1
  shift
  tmx send-keys -t "$name" "$@"
}

# tmx_capture NAME: the pane's text.
tmx_capture() { tmx capture-pane -p -t "$1"; }

# tmx_capture_esc NAME: the pane's text with its attributes as escape sequences.
tmx_capture_esc() { tmx capture-pane -p -e -t "$1"; }

# tmx_wait_for NAME 'text' [timeout_s]: polls the pane until it contains text
# (a fixed string); non-zero on timeout (default 10 s).
tmx_wait_for() {
  local name=$1 text=$2 timeout=${3:-10}
  local end=$((SECONDS + timeout))
  while :; do
    if tmx capture-pane -p -t "$name" 2>/dev/null | grep -qF -- "$text"; then
      return 0
    fi
    if [ "$SECONDS" -ge "$end" ]; then
      return 1
    fi
    sleep 0.05
  done
}

# tmx_wait_gone NAME 'text' [timeout_s]: polls until the pane no longer contains text.
tmx_wait_gone() {
  local name=$1 text=$2 timeout=${3:-10}
  local end=$((SECONDS + timeout))
  while :; do
    if ! tmx capture-pane -p -t "$name" 2>/dev/null | grep -qF -- "$text"; then
      return 0
    fi
    if [ "$SECONDS" -ge "$end" ]; then
      return 1
    fi
    sleep 0.05
  done
}

# tmx_wait_change NAME 'screen' [timeout_s]: polls until the pane's text differs from
# screen (an earlier tmx_capture): the program has answered the last key. Non-zero on
# timeout (default 10 s).
tmx_wait_change() {
  local name=$1 before=$2 timeout=${3:-10}
  tmx_changed() { [ "$(tmx capture-pane -p -t "$1" 2>/dev/null)" != "$2" ]; }
  wait_until "$timeout" tmx_changed "$name" "$before"
}

# tmx_wait_program_gone NAME PROGRAM [timeout_s]: waits until PROGRAM no longer runs on
# the pane's terminal, so that what is typed next reaches the shell (a key typed right
# behind an Esc would reach the program as Alt and that key). Non-zero on timeout
# (default 10 s).
tmx_wait_program_gone() {
  local name=$1 program=$2 timeout=${3:-10}
  tmx_program_gone() {
    local tty
    tty=$(tmx display-message -p -t "$1" '#{pane_tty}' 2>/dev/null) || return 1
    ! ps -t "${tty#/dev/}" -o comm= 2>/dev/null | grep -qxF -- "$2"
  }
  wait_until "$timeout" tmx_program_gone "$name" "$program"
}

# tmx_wait_idle NAME [timeout_s]: waits until the program started in the pane has
# ended and the shell is in the foreground again; non-zero on timeout (default 10 s).
tmx_wait_idle() {
  local name=$1 timeout=${2:-10}
  local end=$((SECONDS + timeout))
  while :; do
    if [ "$(tmx display-message -p -t "$name" '#{pane_current_command}' 2>/dev/null)" = bash ]; then
      return 0
    fi
    if [ "$SECONDS" -ge "$end" ]; then
      return 1
    fi
    sleep 0.05
  done
}

# tmx_run_status NAME [timeout_s]: after the program has ended, types `echo` of its
# exit status into the shell and prints it.
tmx_run_status() {
  local name=$1 timeout=${2:-10}
  local tag="ST$$x$RANDOM"
  tmx_wait_idle "$name" "$timeout" || return 1
  tmx send-keys -t "$name" C-u
  tmx send-keys -t "$name" -l -- "echo $tag=\$?"
  tmx send-keys -t "$name" Enter
  tmx_wait_for "$name" "$tag=" "$timeout" || return 1
  tmx capture-pane -p -t "$name" | grep -o "$tag=[0-9]*" | tail -n 1 | cut -d= -f2
}

# tmx_pick_entry NAME COMMAND STATUS_FILE: types COMMAND (a runpick run that writes its
# exit status to STATUS_FILE) into the shell, waits for the menu, runs the entry under
# the bar with Enter and prints the status once it is there. Fails when the menu does
# not show (status 2) or the run does not end in time (status 1).
tmx_pick_entry() {
  local name=$1 command=$2 status_file=$3
  rm -f "$status_file"
  tmx send-keys -t "$name" C-u
  tmx send-keys -t "$name" -l -- "$command"
  tmx send-keys -t "$name" Enter
  tmx_wait_for "$name" "Program menu" 30 || return 2
  tmx send-keys -t "$name" Enter
  wait_until 30 test -s "$status_file" || return 1
  cat "$status_file"
}

# tmx_pane_pid NAME: pid of the shell in the pane.
tmx_pane_pid() { tmx display-message -p -t "$1" '#{pane_pid}'; }

# tmx_alternate_on NAME: true while the pane shows the alternate screen.
tmx_alternate_on() { [ "$(tmx display-message -p -t "$1" '#{alternate_on}')" = 1 ]; }

# tmx_fail NAME message: fail (test_lib.sh) with the pane of NAME shown; returns 1.
tmx_fail() {
  local fail_session=$1
  fail "$2"
  return 1
}

# tmx_kill NAME
tmx_kill() { tmx kill-session -t "$1" >/dev/null 2>&1 || true; }
