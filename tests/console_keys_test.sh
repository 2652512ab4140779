#!/bin/bash
# The terminal console's key decoding in a real terminal (tmux): cursor and page keys,
# function keys, Ctrl-PgUp/PgDn, Backspace, Ctrl-S, Esc against Alt-X, for the TERM
# values tmux users meet.
. "${BBS_SOURCE:-$(dirname "$0")/..}/tests/tmux_lib.sh"
tmx_require || exit 0
demo="${BBS_BIN:-$(dirname "$0")/../build/bin}/console_demo"
export LANG=C.UTF-8

# tmux key name -> the DOS codes read_key gives for it.
keys=(Up Down Left Right Home End PPage NPage IC DC F1 F2 F3 F4 F5 F6 F7 F8 F9 F10
      C-PPage C-NPage BSpace C-h C-s C-a C-z Enter M-x M-X M-q M-a M-1 z
      S-Up S-Down S-Left S-Right S-Home S-End S-PPage S-NPage S-DC)
# As on a PC keyboard, Shift with a cursor or page key gives the key's own code.
expected="0 72 0 80 0 75 0 77 0 71 0 79 0 73 0 81 0 82 0 83 0 59 0 60 0 61 0 62 0 63 0 64 0 65 0 66 0 67 0 68 0 132 0 118 8 8 19 1 26 13 0 45 0 45 0 16 0 30 0 120 122 0 72 0 80 0 75 0 77 0 71 0 79 0 73 0 81 0 83"

for term in tmux-256color screen xterm-256color; do
  name="keys-${term%%-*}"
  TMX_TERM=$term tmx_start "$name" 80 25 "$demo keys"
  tmx_wait_screen "$name" console_demo READY 10 || { tmx_fail "$name" "$term: demo did not start"; continue; }
  # Each key once the one before it is shown: a key is never sent into the middle of
  # the last one's sequence.
  for key in "${keys[@]}"; do
    before=$(tmx_capture "$name")
    tmx_send "$name" "$key"
    tmx_wait_change "$name" "$before" 10 || tmx_fail "$name" "$term: no code shown for $key"
  done
  # A lone Esc (its code shown once the program has taken it for Esc), then x: two
  # keys, not Alt-X.
  before=$(tmx_capture "$name")
  tmx_send "$name" Escape
  tmx_wait_change "$name" "$before" 10 || tmx_fail "$name" "$term: no code shown for Esc"
  tmx_send "$name" x
  tmx_send "$name" -l 'END'
  if ! tmx_wait_for "$name" "69 78 68" 5; then
    tmx_fail "$name" "$term: keys did not arrive"
  fi
  # The codes run on over the row ends: each row is the screen's 80 columns again.
  got=$(tmx_capture "$name" | sed -n 2,25p | awk '{ printf "%-80s", $0 }' | tr -s ' ' |
    sed 's/^ *//; s/ 69 78 68.*//')
  want="$expected 27 120"
  if [ "$got" != "$want" ]; then
    fail "$term: key codes"
    echo "  want: $want"
    echo "  got:  $got"
  else
    echo "ok: $term keys"
  fi
  tmx_send "$name" C-q
  code=$(tmx_run_status "$name")
  [ "$code" = 0 ] || fail "$term: exit status $code"
  tmx_kill "$name"
done
finish
