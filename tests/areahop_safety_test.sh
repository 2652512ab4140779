#!/bin/bash
# areahop in a real terminal on a shared system: a FIFO as the hand-over file is refused
# at once with status 5 and stays a FIFO; control bytes in an area's directory reach the
# terminal as "?" in the "cannot change to" message, so they neither clear the screen
# nor retitle the window. A hand-over file that leads to a device or an open descriptor
# (/dev/stdout, /dev/tty, /dev/fd/3, /proc/self/fd/3, /dev/null) is written through,
# never replaced.
set -u
. "$BBS_SOURCE/tests/tmux_lib.sh"
tmx_require || exit 0

scratch=$(mktemp -d "${TMPDIR:-/tmp}/areahop_safety.XXXXXX")
session=hopsafe
trap 'tmx_cleanup; rm -rf -- "$scratch"' EXIT
fail_session=$session

. "$BBS_SOURCE/tests/areahop_lib.sh"

mkdir -p "$scratch/drive_e/games"
evil=$'E:\\\e]0;OWNED\a\e[2J\e[31mRED'
{
  record "Games" 'E:\GAMES'
  record "Evil" "$evil"
} >"$scratch/FILECFG.PRO"

# hop TAG CD-FILE KEY: runs areahop in the pane with AREAHOP_CD_FILE=CD-FILE, picks with
# KEY (tmux key names) and Enter, and sets $got to its exit status (124: it hung).
hop() {
  local tag=$1 cd_file=$2 key=$3 status_file="$scratch/status.$1" i
  got=none
  tmx_send "$session" C-u
  tmx_send "$session" -l -- "clear; AREAHOP_CD_FILE='$cd_file' timeout --foreground 10 '$BBS_BIN/areahop' '$scratch/FILECFG.PRO'; echo \$? > '$status_file'"
  tmx_send "$session" Enter
  tmx_wait_for "$session" "Choose file area" 10 || {
    fail "$tag: the chooser did not show"
    return
  }
  [ -n "$key" ] && tmx_send "$session" "$key"
  tmx_send "$session" Enter
  for i in $(seq 1 150); do
    [ -s "$status_file" ] && break
    sleep 0.1
  done
  got=$(cat "$status_file" 2>/dev/null)
}

tmx_start "$session" 80 25 "export DOS_DRIVE_E='$scratch/drive_e'; cd '$scratch'" ||
  die "tmux did not start"
tmx_wait_idle "$session" || true

# --- A FIFO as the hand-over file ---
mkfifo "$scratch/cd.fifo"
start=$SECONDS
hop fifo "$scratch/cd.fifo" ""
[ "$got" = 5 ] || fail "FIFO hand-over file: status '$got' (124: it hung)"
[ $((SECONDS - start)) -lt 8 ] || fail "FIFO hand-over file: the run took $((SECONDS - start)) s"
[ -p "$scratch/cd.fifo" ] || fail "FIFO hand-over file: replaced"
tmx_wait_for "$session" "Runtime error 5 at open $scratch/cd.fifo." 5 ||
  fail "FIFO hand-over file: no report"

# --- Control bytes of the configuration in the message ---
title_before=$(tmx display-message -p -t "$session" '#{pane_title}')
hop control "$scratch/cd.out" End
[ "$got" = 0 ] || fail "control bytes: status '$got'"
tmx_wait_for "$session" 'cannot change to "E:\?]0;OWNED??[2J?[31mRED": directory not found' 5 ||
  fail "control bytes: the message does not show them as '?'"
title_after=$(tmx display-message -p -t "$session" '#{pane_title}')
[ "$title_after" = "$title_before" ] || fail "control bytes: the window title became '$title_after'"
tmx_capture_esc "$session" | grep -q $'\e\\[31m' && fail "control bytes: the text turned red"
[ -e "$scratch/cd.out" ] && fail "control bytes: an unreachable directory was handed over"

# The same terminal still hands a good directory over.
hop games "$scratch/cd.out" ""
[ "$got" = 0 ] || fail "Games: status '$got'"
printf '%s\n' "$scratch/drive_e/games" | cmp -s - "$scratch/cd.out" || fail "Games: handed over $(od -c "$scratch/cd.out" | head -2)"

# --- Devices and descriptors as the hand-over file, under a scratch /dev ---
# The user's name is written through where it leads to a device or an open descriptor,
# never replaced: each run is in a mount namespace with a scratch /dev (private_dev.sh),
# which is checked afterwards (status 99: a link or device there changed).
# NAME | the redirection of the run | where the directory must show (a file; none: the
# terminal, where the chooser's screen is drawn over it)
while IFS='|' read -r cd_file redirect expect; do
  rm -f "$scratch/through.out" "$scratch/status.dev"
  cat >"$scratch/row.sh" <<ROW
"$BBS_BIN/areahop" "$scratch/FILECFG.PRO" $redirect
rc=\$?
[ -L /dev/stdout ] && [ -L /dev/fd ] && [ -c /dev/null ] && [ -c /dev/tty ] || rc=99
exit \$rc
ROW
  tmx_send "$session" C-u
  tmx_send "$session" -l -- "clear; AREAHOP_CD_FILE='$cd_file' timeout --foreground 10 '$BBS_SOURCE/tests/private_dev.sh' bash '$scratch/row.sh'; echo \$? > '$scratch/status.dev'"
  tmx_send "$session" Enter
  for i in $(seq 1 50); do
    [ -s "$scratch/status.dev" ] && break
    tmx_capture "$session" | grep -q "Choose file area" && break
    sleep 0.1
  done
  if [ "$(cat "$scratch/status.dev" 2>/dev/null)" = 77 ]; then
    echo "SKIP: the device rows need a mount namespace of their own (unshare -m)"
    break
  fi
  tmx_wait_for "$session" "Choose file area" 10 || {
    fail "$cd_file: the chooser did not show"
    continue
  }
  tmx_send "$session" Enter
  for i in $(seq 1 150); do
    [ -s "$scratch/status.dev" ] && break
    sleep 0.1
  done
  got=$(cat "$scratch/status.dev" 2>/dev/null)
  [ "$got" = 0 ] || fail "$cd_file $redirect: status '$got' (99: the scratch /dev changed)"
  case $expect in
    file)
      for i in $(seq 1 50); do
        [ -s "$scratch/through.out" ] && break
        sleep 0.1
      done
      printf '%s\n' "$scratch/drive_e/games" | cmp -s - "$scratch/through.out" ||
        fail "$cd_file $redirect: handed over $(od -c "$scratch/through.out" 2>&1 | head -2)"
      ;;
    none) ;;
  esac
done <<ROWS
/dev/stdout|>'$scratch/through.out'|file
/dev/tty||none
/dev/fd/3|3>'$scratch/through.out'|file
/proc/self/fd/3|3> >(cat > '$scratch/through.out')|file
/dev/null||none
ROWS
[ -L /dev/stdout ] || fail "the machine's /dev/stdout is no link any more"

tmx_kill "$session"
finish "areahop safety: all passed"
