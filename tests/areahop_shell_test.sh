#!/bin/bash
# The shipped shell functions in a real terminal: after `areahop FILECFG.PRO`, a pick
# with the keys and Enter, the user's shell is in the area's directory; Esc leaves it
# where it was; a name full of shell characters arrives whole; `cd "$(areahop ...)"`
# works too. Runs bash always, zsh and fish when they are installed.
set -u
. "$BBS_SOURCE/tests/tmux_lib.sh"
tmx_require || exit 0

scratch=$(mktemp -d "${TMPDIR:-/tmp}/areahop_e2e.XXXXXX")
session=hop
trap 'tmx_cleanup; rm -rf -- "$scratch"' EXIT

fail_session=$session

. "$BBS_SOURCE/tests/areahop_lib.sh"

drive_e="$scratch/drive e"
odd="it's \$(x) & \"dir\""
# A leading dash, blanks, "$" and line ends, one of them last: a reader that trims or
# splits loses them.
hostile=$'-n  $HOME\nline\n'
mkdir -p "$drive_e/files/util" "$drive_e/games" "$drive_e/$odd" "$drive_e/$hostile" "$scratch/home"
{
  record "Games" 'E:\GAMES'
  record "Utilities" 'E:\FILES\UTIL'
  record "Quoting" "E:\\IT'S \$(X) & \"DIR\""
  record "Hostile" $'E:\\-N  $HOME\nLINE\n'
} >"$scratch/FILECFG.PRO"

# type_line TEXT: types one line into the pane's shell.
type_line() {
  tmx_send "$session" -l -- "$1"
  tmx_send "$session" Enter
}

# pwd_after TAG: has the shell write its directory to a file and prints that.
pwd_after() {
  local file="$scratch/pwd.$1" i
  type_line "pwd > '$file'"
  for i in $(seq 1 100); do
    if [ -s "$file" ]; then
      cat "$file"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# pwd_is TAG DIR: has the shell write its directory to a file and compares that, byte
# for byte, with DIR and a line end (a command substitution would drop line ends).
pwd_is() {
  local file="$scratch/pwd.$1" i
  type_line "pwd > '$file'"
  for i in $(seq 1 100); do
    [ -s "$file" ] && break
    sleep 0.1
  done
  printf '%s\n' "$2" | cmp -s - "$file"
}

# shell_ready: the shell of the session reads what is typed: it answers a marker
# (typed as RE''ADY, so the typed line itself does not match).
shell_ready() {
  type_line "echo RE''ADY"
  tmx_wait_for "$session" READY 20
}

# open_chooser: runs the function and waits for the list.
open_chooser() {
  type_line "areahop '$scratch/FILECFG.PRO'"
  tmx_wait_screen "$session" areahop "Choose file area" 10 || die "$1: the chooser did not show"
}

# run_case SHELL FUNCTIONS-FILE START-COMMAND SETUP-LINE
run_case() {
  local shell=$1 funcs=$2 start=$3 setup=$4 got
  tmx_start "$session" 80 25 "$start" || die "$shell: tmux did not start"
  shell_ready || die "$shell: the shell did not start"
  type_line "$setup"
  type_line "source '$funcs'; cd '$scratch/home'"

  # Down to the second area and Enter: the shell is there.
  open_chooser "$shell"
  tmx_send "$session" Down
  tmx_send "$session" Enter
  got=$(pwd_after "$shell.enter") || die "$shell: no directory after Enter"
  [ "$got" = "$drive_e/files/util" ] || die "$shell: after Enter in '$got'"

  # Esc leaves the shell where it was.
  open_chooser "$shell"
  tmx_send "$session" Escape
  tmx_wait_program_gone "$session" areahop 10 || die "$shell: Esc did not end the chooser"
  got=$(pwd_after "$shell.esc") || die "$shell: no directory after Esc"
  [ "$got" = "$drive_e/files/util" ] || die "$shell: after Esc in '$got'"

  # Quotes, $( ) and & in the name are neither run nor lost.
  open_chooser "$shell"
  tmx_send "$session" Down
  tmx_send "$session" Down
  tmx_send "$session" Enter
  got=$(pwd_after "$shell.odd") || die "$shell: no directory after the odd name"
  [ "$got" = "$drive_e/$odd" ] || die "$shell: after the odd name in '$got'"

  open_chooser "$shell"
  tmx_send "$session" End
  tmx_send "$session" Enter
  pwd_is "$shell.hostile" "$drive_e/$hostile" ||
    die "$shell: after the hostile name in '$(od -c "$scratch/pwd.$shell.hostile")'"

  tmx_kill "$session"
}

# strict_case SHELL FUNCTIONS-FILE: a script under `set -eu` that calls the function
# goes on after the pick, in the area's directory.
strict_case() {
  local shell=$1 funcs=$2 out="$scratch/pwd.$1.strict" got i
  tmx_start "$session" 80 25 "" || die "$shell strict: tmux did not start"
  shell_ready || die "$shell strict: the shell did not start"
  type_line "$posix_setup; cd '$scratch/home'"
  type_line "$shell -euc '. \"\$0\"; areahop \"\$1\"; pwd > \"\$2\"' '$funcs' '$scratch/FILECFG.PRO' '$out'"
  tmx_wait_screen "$session" areahop "Choose file area" 10 || die "$shell strict: the chooser did not show"
  tmx_send "$session" Down
  tmx_send "$session" Enter
  for i in $(seq 1 100); do
    [ -s "$out" ] && break
    sleep 0.1
  done
  got=$(cat "$out" 2>/dev/null)
  [ "$got" = "$drive_e/files/util" ] || die "$shell strict: the script ended in '$got'"
  tmx_kill "$session"
}

posix_setup="export DOS_DRIVE_E='$drive_e' PATH='$BBS_BIN':\"\$PATH\""
run_case bash "$BBS_SOURCE/areahop/shell/areahop.bash" "" "$posix_setup"
strict_case bash "$BBS_SOURCE/areahop/shell/areahop.bash"

# Without the function: the directory on standard output, the chooser on the terminal.
tmx_start "$session" 80 25 "" || die "tmux did not start"
shell_ready || die "the shell did not start"
type_line "export DOS_DRIVE_E='$drive_e'; cd '$scratch/home'"
type_line "cd \"\$('$BBS_BIN/areahop' '$scratch/FILECFG.PRO')\""
tmx_wait_screen "$session" areahop "Choose file area" 10 || die "standard output: the chooser did not show"
tmx_send "$session" Enter
got=$(pwd_after stdout) || die "standard output: no directory"
[ "$got" = "$drive_e/games" ] || die "standard output: in '$got'"
tmx_kill "$session"

if command -v zsh >/dev/null 2>&1; then
  run_case zsh "$BBS_SOURCE/areahop/shell/areahop.zsh" "exec env PS1='$ ' zsh -f" "$posix_setup"
  strict_case zsh "$BBS_SOURCE/areahop/shell/areahop.zsh"
else
  echo "SKIP: zsh is not installed"
fi
if command -v fish >/dev/null 2>&1; then
  run_case fish "$BBS_SOURCE/areahop/shell/areahop.fish" \
    "exec env HOME='$scratch/home' XDG_CONFIG_HOME='$scratch/home' fish --no-config" \
    "set -gx DOS_DRIVE_E '$drive_e'; set -gx PATH '$BBS_BIN' \$PATH"
else
  echo "SKIP: fish is not installed"
fi
echo "areahop shell functions: ok"
