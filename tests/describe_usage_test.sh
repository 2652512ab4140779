#!/usr/bin/env bash
# describe's usage screen on a real terminal (tmux): the banner on row 1, the help text
# from behind the executable below it, exit code 8, the output left on the normal
# screen; from the build tree and installed (also installed with stripping).
set -u
. "${BBS_SOURCE:?}/tests/tmux_lib.sh"
build=$(cd "${BBS_BIN:?}/.." && pwd)
help=$BBS_SOURCE/describe/help.txt
work=$(mktemp -d "${TMPDIR:-/tmp}/describe_usage.XXXXXX")
session=describe_usage_$$
tmx_require || exit 0
trap 'tmx_cleanup; rm -rf "$work"' EXIT

# check_usage LABEL BINARY: runs BINARY with no parameters in an 80x25 tmux window.
check_usage() {
  local label=$1 exe=$2 screen
  # The marker is typed split in two, so only the shell's output holds it whole.
  tmx_start "$session" 80 25 "cd '$work' && clear && '$exe'; echo \"EX\"\"IT=\$?\""
  if ! tmx_wait_for "$session" 'EXIT=' 40; then
    fail "$label: the usage screen did not end"
    tmx_capture "$session"
    tmx_kill "$session"
    return
  fi
  screen=$(tmx_capture "$session")
  tmx_kill "$session"
  local row1 expected
  row1=$(printf '%s\n' "$screen" | sed -n 1p)
  expected='Varnik DiZ Maker   * * *   (c) 1997 Lanternfishworks'
  case "$row1" in
    "$expected"*) ;;
    *) fail "$label: banner row is '$row1'" ;;
  esac
  printf '%s\n' "$row1" | grep -Eq '[0-9]{8} *$' || fail "$label: no reference number in '$row1'"
  # The help lines, in order, right below the banner, then the exit code.
  local want got
  want=$(tr -d '\r' < "$help"; echo "EXIT=8")
  got=$(printf '%s\n' "$screen" | sed -n '2,12p' | sed 's/ *$//')
  [ "$got" = "$(printf '%s\n' "$want" | sed 's/ *$//')" ] ||
    fail "$label: screen below the banner:
$got"
}

check_usage "build tree" "$BBS_BIN/describe"

# Installed: the block survives a plain install and one that strips.
for mode in plain strip; do
  prefix=$work/prefix_$mode
  args=(--prefix "$prefix" --component describe)
  [ "$mode" = strip ] && args+=(--strip)
  if ! cmake --install "$build" "${args[@]}" > "$work/install.log" 2>&1; then
    fail "cmake --install ($mode): $(cat "$work/install.log")"
    continue
  fi
  installed=$prefix/bin/describe
  tail -c "$(wc -c < "$help")" "$installed" | cmp -s - "$help" ||
    fail "installed ($mode) describe lost its help block"
  # Exactly one block behind the image, not two.
  n=$(grep -c 'zvukovy subor S3M' "$installed")
  [ "$n" = 1 ] || fail "installed ($mode) describe holds the block $n times"
done
check_usage "installed" "$work/prefix_strip/bin/describe"

# Without a terminal (a new session, no /dev/tty, as under cron) the usage request
# prints the help text as plain lines and ends with 8, without the banner; --help
# prints the English usage with 0.
for exe in "$BBS_BIN/describe" "$work/prefix_strip/bin/describe"; do
  (cd "$work" && setsid "$exe" --help </dev/null >"$work/out" 2>"$work/err")
  code=$?
  [ "$code" = 0 ] || fail "no terminal, --help: exit $code"
  [ "$(head -1 "$work/out")" = "Usage: describe FILE [DESCRIPTION-FILE]" ] ||
    fail "no terminal, --help: $(head -1 "$work/out")"
  for request in "" "/?" "-h"; do
    (cd "$work" && setsid "$exe" ${request:+"$request"} </dev/null >"$work/out" 2>"$work/err")
    code=$?
    want=8
    [ "$code" = "$want" ] || fail "no terminal, '$request': exit $code, wanted $want"
    # Lines end in CR LF or LF, as the console writes them; trailing blanks may go.
    [ "$(tr -d '\r' < "$help" | sed 's/ *$//')" = "$(tr -d '\r' < "$work/out" | sed 's/ *$//')" ] ||
      fail "no terminal, '$request': output is not the help text: $(head -c 300 "$work/out")"
    [ -s "$work/err" ] && fail "no terminal, '$request': standard error: $(cat "$work/err")"
  done
done

finish "describe usage: all passed"
