#!/bin/bash
# The demo of `make run`, walked through in a real terminal (tmux): the runpick menu,
# the editor entry, the describe entries, toplist's top ten, and hopping between the
# file areas with the areahop bash function, back to the menu after each, also after
# Ctrl-C in an entry; Esc ends it.
# Without a terminal the demo only prints its plan.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
src=$BBS_SOURCE
tmp=$(mktemp -d "${TMPDIR:-/tmp}/release_demo.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# Not a terminal: the plan, status 0, nothing copied.
out=$(BBS_DEMO_DIR=$tmp/plan sh "$src/scripts/demo.sh" </dev/null 2>&1)
rc=$?
[ "$rc" = 0 ] || fail "demo.sh without a terminal: exit $rc"
case $out in *"nothing was started"*DOS_DRIVE_D* | *DOS_DRIVE_D*"nothing was started"*) ;;
  *) fail "demo.sh without a terminal printed: $out" ;; esac
[ -e "$tmp/plan" ] && fail "demo.sh without a terminal made the scratch copy"

# shellcheck source=tests/tmux_lib.sh
. "$src/tests/tmux_lib.sh"
trap 'tmx_cleanup; rm -rf "$tmp"' EXIT
tmx_require || finish

s=demo
screen() { tmx_capture "$s"; }
send() { tmx_send "$s" "$@"; }
# Waits until the pane shows the text (a fixed string); prints the pane on a timeout.
wait_for() {
  tmx_wait_for "$s" "$1" "${2:-15}" && return 0
  echo "--- waited for: $1"
  screen
  return 1
}
# Waits until the program has the terminal and its screen shows the text.
wait_on() {
  tmx_wait_screen "$s" "$1" "$2" "${3:-15}" && return 0
  echo "--- waited for $1 to show: $2"
  screen
  return 1
}
# Picks menu entry n (1 = the first) from a freshly drawn menu.
pick() {
  local i
  for ((i = 1; i < $1; i++)); do send Down; done
  send Enter
}
menu_again() {
  wait_for "press Enter to return to the menu" 20 || { fail "$1: no pause at the end"; return 1; }
  send Enter
  wait_on runpick "Program menu" 10 || { fail "$1: the menu did not come back"; return 1; }
}

# A scratch directory that holds other files than an earlier demo copy is left alone.
mkdir -p "$tmp/mine"
echo keep >"$tmp/mine/notes.txt"
tmx_start mine 80 25 "cd '$src' && BBS_BIN='$BBS_BIN' BBS_DEMO_DIR='$tmp/mine' sh scripts/demo.sh; echo \"MINE-END rc=\$?\""
tmx_wait_for mine "MINE-END rc=1" 10 || fail "demo.sh used a directory of other files: $(tmx_capture mine)"
[ "$(cat "$tmp/mine/notes.txt" 2>/dev/null)" = keep ] || fail "demo.sh removed a file of the user's"
tmx_kill mine

demo=$tmp/demo
tmx_start "$s" 80 25 "cd '$src' && BBS_BIN='$BBS_BIN' BBS_DEMO_DIR='$demo' sh scripts/demo.sh; echo \"DEMO-END rc=\$?\""
wait_on runpick "Program menu" 15 || die "the demo menu did not open"

# E: the editor on WELCOME.TXT; two characters typed at the start, Esc saves and leaves.
pick 1
wait_on editor "Welcome to the bbstools demo BBS" 10 || fail "the editor did not show WELCOME.TXT"
send -l "Hi"
send Escape
if menu_again editor; then
  head -c 3 "$demo/D/FILES/TEXTS/WELCOME.TXT" | od -An -tx1 | grep -q '48 69 da' ||
    fail "the edit did not reach WELCOME.TXT"
  [ "$(tail -c 1 "$demo/D/FILES/TEXTS/WELCOME.TXT" | od -An -tx1 | tr -d ' ')" = 1a ] ||
    fail "the saved WELCOME.TXT does not end with Ctrl-Z"
fi

# D: describe on the modules and the drawings.
pick 2
if wait_for "press Enter to return to the menu" 20; then
  shown=$(screen)
  for t in "FILE_ID.DIZ: [00] MOD: Funky Beat" "FILE_ID.DIZ: [00] XM: Space Walk" \
    "FILE_ID.DIZ: [00] S3M: Chip Dream" "FILE_ID.DIZ: [00] CDR: BBS logo, three layers" \
    "drawn for the demo of the BBS tools" "[00] CDR - neidentifikovany format"; do
    case $shown in *"$t"*) ;; *) fail "describe entry does not show: $t" ;; esac
  done
fi
menu_again describe

# F: describe !.! on the file given to runpick with /F:.
pick 4
if wait_for "press Enter to return to the menu" 20; then
  printf '[00] XM: Space Walk' | cmp -s - "$demo/FILE_ID.DIZ" || fail "describe !.! wrote the wrong FILE_ID.DIZ"
  # Ctrl-Z stops nothing in the demo: the pause still takes its Enter.
  send C-z
fi
menu_again "describe !.! (after Ctrl-Z)"

# U: describe's banner, cut short with Ctrl-C: that ends the entry's programs alone, and
# the menu comes back.
pick 3
if wait_on describe "DiZ Maker" 10; then
  send C-c
  wait_on runpick "Program menu" 10 || fail "Ctrl-C in an entry did not bring the menu back"
fi

# T: toplist /Ts on the utilities area, FILES.TOP shown in UTF-8.
pick 5
if wait_for "press Enter to return to the menu" 20; then
  shown=$(screen)
  case $shown in *"Total Files: 15     Total Downloads: 295"*) ;; *) fail "toplist entry: no statistic" ;; esac
  case $shown in *"══[ToP]══"*) ;; *) fail "toplist entry: the block is not shown in UTF-8" ;; esac
  [ -f "$demo/D/FILES/UTIL/FILES.TOP" ] || fail "toplist entry wrote no FILES.TOP"
fi
menu_again toplist

# M: toplist @AREAS.LST over drive D:. Each "Dir: " line ends with a carriage return
# alone, so what stays readable is the missing directory's whole line, its
# "Dir not found", and the area without a list; every listed area gets its FILES.TOP.
pick 6
if wait_for "press Enter to return to the menu" 20; then
  shown=$(screen)
  for t in "Multiple mode ≡ file: @AREAS.LST" $'\nDir: D:\\FILES\\OLD\\MISSING\nDir not found\nFILES.BBS not found!\n' \
    "CHIP.S3M     [27] S3M: Chip Dream" "Total Files: 4     Total Downloads: 46"; do
    case $shown in *"$t"*) ;; *) fail "toplist @AREAS.LST entry does not show: $t" ;; esac
  done
  for d in UTIL MUSIC GRAPHICS NEW; do
    [ -f "$demo/D/FILES/$d/FILES.TOP" ] || fail "toplist @AREAS.LST wrote no FILES.TOP in $d"
  done
  [ -e "$demo/D/FILES/EMPTY/FILES.TOP" ] && fail "toplist @AREAS.LST wrote FILES.TOP without a list"
fi
menu_again "toplist @AREAS.LST"

# H: the areahop function in bash: Tracker music, then (hop) the uploads that AREAS.MAP
# moves from E:\UPLOADS to D:\FILES\NEW; Esc stays where the shell is.
pick 7
if wait_on areahop "Choose file area" 15; then
  send Down
  send Enter
  wait_for "Now in: $demo/D/FILES/MUSIC" 10 || fail "the bash function did not change to MUSIC"
  send -l "hop"
  send Enter
  if wait_on areahop "Choose file area" 10; then
    send Down Down Down Down
    send Enter
    tmx_wait_program_gone "$s" areahop 10 || fail "Enter did not end the area list"
    send -l 'echo "at:$PWD"'
    send Enter
    wait_for "at:$demo/D/FILES/NEW" 10 || fail "hop to the remapped uploads area failed"
  fi
  send -l "hop"
  send Enter
  if wait_on areahop "Choose file area" 10; then
    send Escape
    tmx_wait_program_gone "$s" areahop 10 || fail "Esc did not end the area list"
    send -l 'echo "still:$PWD"'
    send Enter
    wait_for "still:$demo/D/FILES/NEW" 10 || fail "Esc changed the directory"
  fi
  send -l "exit"
  send Enter
else
  fail "the hop entry did not open the area list"
fi
menu_again areahop

# Esc ends the demo.
send Escape
wait_for "DEMO-END rc=0" 10 || fail "Esc did not end the demo with status 0"
[ -e "$demo/RUNPICK.BAT" ] && fail "RUNPICK.BAT left behind"

finish "release demo: ok"
