#!/bin/bash
# The list chooser in a real terminal (tmux): the box, its shadow and colours at
# their places, the keys, and the terminal given back after Enter, Esc and Ctrl-C.
. "${BBS_SOURCE:-$(dirname "$0")/..}/tests/tmux_lib.sh"
tmx_require || exit 0
demo="${BBS_BIN:-$(dirname "$0")/../build/bin}/console_demo"
export LANG=C.UTF-8
hline() { local n=$1 s=''; while [ "$n" -gt 0 ]; do s+='═'; n=$((n - 1)); done; printf %s "$s"; }
blanks() { printf "%$1s" ''; }

# --- runpick style, 40 items: the box, then End, PgUp, Enter ----------------------
tmx_start r 80 25 "$demo chooser 40"
tmx_wait_screen r console_demo "Item 15" 10 || fail "chooser did not start"
pane=$(tmx_capture r)
[ "$(sed -n 3p <<<"$pane")" = "       ╔$(hline 22)   Program menu   $(hline 21)╗" ] ||
  fail "top border: $(sed -n 3p <<<"$pane")"
[ "$(sed -n 4p <<<"$pane")" = "       ║ Item 1$(blanks 54)║" ] || fail "row 4: $(sed -n 4p <<<"$pane")"
[ "$(sed -n 19p <<<"$pane")" = "       ╚$(hline 61)╝" ] || fail "bottom border"
esc=$(tmx_capture_esc r)
# White on cyan box, white on black highlight, black-on-black shadow at column 74.
grep -qF $'\e[97m\e[46m' <<<"$(sed -n 2p <<<"$esc")" || fail "frame colours"
grep -qF $'\e[40mItem 1 ' <<<"$(sed -n 4p <<<"$esc")" || fail "highlight colours"
grep -qF $'\e[30m\e[40m  ' <<<"$(sed -n 3p <<<"$esc")" || fail "shadow on row 3"
grep -qF $'\e[30m\e[46m' <<<"$(sed -n 20p <<<"$esc")" || fail "margin colours"
[ "$(sed -n 21p <<<"$esc" | cut -c1-6)" = "      " ] || fail "shadow row 21 starts at column 7"
tmx_send r End
tmx_wait_for r "Item 40" 5 || fail "End did not show item 40"
grep -qF $'\e[40mItem 40' <<<"$(tmx_capture_esc r | sed -n 18p)" || fail "End: item 40 not highlighted on the bottom row"
[ "$(tmx_capture r | sed -n 4p)" = "       ║ Item 26$(blanks 53)║" ] || fail "End: top item is not 26"
tmx_send r PPage Down Down q a a
row_shows() { grep -qF -- "$3" <<<"$(tmx_capture_esc "$1" | sed -n "$2p")"; }
wait_until 10 row_shows r 7 $'\e[40mItem 28' || fail "PgUp, Down, q, a: item 28 not highlighted"
tmx_send r Enter
tmx_wait_idle r 10 || fail "Enter did not end the chooser"
tmx_wait_for r "CHOSEN 28" 5 || fail "Enter did not return item 28"
tmx_alternate_on r && fail "alternate screen still on after Enter"
tmx_kill r

# --- Esc returns none ------------------------------------------------------------
tmx_start e 80 25 "$demo chooser 3"
tmx_wait_screen e console_demo "Item 3" 10 || fail "chooser 3 did not start"
tmx_send e Escape
tmx_wait_for e "NONE" 5 || fail "Esc did not return none"
[ "$(tmx_run_status e)" = 0 ] || fail "Esc: exit status"
tmx_kill e

# --- areahop style: Space writes the detail line on row 24; Ctrl-C ends with 255 ---
tmx_start a 80 25 "$demo chooser 5 areahop"
tmx_wait_screen a console_demo "Choose file area" 10 || fail "areahop chooser did not start"
tmx_send a Down Space
tmx_wait_for a 'C:\AREA\2' 5 || fail "Space: no detail line"
[ "$(tmx_capture a | sed -n 24p)" = 'C:\AREA\2' ] || fail "detail line not on row 24"
grep -qF $'\e[46mItem 2' <<<"$(tmx_capture_esc a | sed -n 5p)" || fail "areahop highlight colours"
tmx_send a C-c
tmx_wait_idle a 10 || fail "Ctrl-C did not end the chooser"
[ "$(tmx_run_status a)" = 255 ] || fail "Ctrl-C: exit status"
tmx_alternate_on a && fail "alternate screen still on after Ctrl-C"
tmx_kill a

finish "ok: console chooser"
