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
#   wait_until SECONDS COMMAND...
#                    runs COMMAND every 50 ms until it succeeds; non-zero when it has
#                    not within SECONDS. Scripts wait for a state this way, never for a
#                    fixed time (a busy machine or a sanitizer build starts slowly).
#   reachable_copy VAR FILE...
#                    copies the files (a program and whatever it needs beside it) into
#                    a fresh directory that every user may enter and read (mode 0755,
#                    under /tmp, else /var/tmp) and sets VAR to its path; status 1 with
#                    a message when that cannot be made (call it directly, not in $( ),
#                    so that test_cleanup knows the directory). A permission case that runs a
#                    program as an unprivileged user (setpriv --reuid=65534 ...) runs
#                    the copy, since the build may lie under a directory only its owner
#                    can enter (a private home directory, a mktemp -d); that user must
#                    reach the case's own working directory too. The directory goes at
#                    exit with test_cleanup.
#   test_cleanup     removes the directories reachable_copy made; it is the EXIT trap
#                    this file sets, and tmux_lib.sh's tmx_cleanup calls it. A script
#                    that sets an EXIT trap of its own calls test_cleanup from it.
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

wait_until() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.05
  done
}

test_lib_copies=()

reachable_copy() {
  local var=$1 base dir=""
  shift
  for base in /tmp /var/tmp; do
    [ -d "$base" ] && [ -w "$base" ] || continue
    dir=$(mktemp -d "$base/bbs-reachable.XXXXXX" 2>/dev/null) && break
    dir=""
  done
  if [ -z "$dir" ]; then
    echo "reachable_copy: no directory for every user under /tmp or /var/tmp" >&2
    return 1
  fi
  test_lib_copies+=("$dir")
  chmod 0755 "$dir" || return 1
  if ! cp -p -- "$@" "$dir/"; then
    echo "reachable_copy: cannot copy $* to $dir" >&2
    return 1
  fi
  chmod -R a+rX "$dir" || return 1
  printf -v "$var" '%s' "$dir"
}

test_cleanup() {
  local dir
  for dir in "${test_lib_copies[@]}"; do
    rm -rf -- "$dir"
  done
  test_lib_copies=()
}
trap test_cleanup EXIT
