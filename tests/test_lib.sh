# The failure helpers of the end-to-end scripts. Every script sources this file, by
# itself or through tmux_lib.sh:
#   . "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
#
#   fail MESSAGE...  prints "FAIL: MESSAGE" and counts the failure in $fails; the
#                    script goes on.
#   die MESSAGE...   prints "FAIL: MESSAGE" on standard error and ends the script with
#                    status 1, for a script that cannot go on after a failure.
#   finish [TEXT]    ends the script: status 1 (after the number of failures) when a
#                    failure was counted, otherwise TEXT (when given) and status 0.
#
# A script that drives a tmux session sets fail_session to the session's name; each
# failure then also shows that session's pane (tmux_lib.sh's tmx_fail does this for
# one failure).

fails=${fails:-0}
fail_session=${fail_session:-}

# The report of one failure: the message, and the pane of fail_session when set.
fail_report() {
  echo "FAIL: $*"
  if [ -n "$fail_session" ] && declare -F tmx >/dev/null; then
    echo "---- pane $fail_session ----"
    tmx capture-pane -p -t "$fail_session" 2>/dev/null
    echo "-----------------"
  fi
}

fail() {
  fail_report "$@"
  fails=$((fails + 1))
}

die() {
  fail_report "$@" >&2
  exit 1
}

finish() {
  if [ "$fails" != 0 ]; then
    echo "$fails failure(s)"
    exit 1
  fi
  [ -z "${1:-}" ] || echo "$1"
  exit 0
}
