#!/bin/bash
# Ctrl-C in a real terminal (tmux) is Ctrl-Break: toplist ends at once with exit code
# 255, the terminal shows "^C" once, and the next prompt starts on a line of its own.
# Here the program waits for its directory list on the keyboard ("@" alone).
. "${BBS_SOURCE:-$(dirname "$0")/..}/tests/tmux_lib.sh"
tmx_require || exit 0
bin="${BBS_BIN:-$(dirname "$0")/../build/bin}/toplist"
dir=$(mktemp -d)
trap 'tmx_cleanup; rm -rf "$dir"' EXIT

tmx_start b 80 25 "cd '$dir' && '$bin' @"
tmx_wait_for b "Multiple mode" 10 || fail "toplist did not start"
tmx_send b C-c
tmx_wait_idle b 10 || fail "Ctrl-C did not end toplist"
[ "$(tmx_run_status b)" = 255 ] || fail "Ctrl-C: exit status"
pane=$(tmx_capture b)
[ "$(grep -c '\^C' <<<"$pane")" = 1 ] || fail "Ctrl-C: \"^C\" not shown once: $pane"
grep -q '^\^C$' <<<"$pane" || fail "Ctrl-C: the next output does not start on a new line: $pane"
[ -z "$(ls -A "$dir")" ] || fail "Ctrl-C: files were written"
tmx_kill b
finish "toplist break: ok"
