#!/usr/bin/env bash
# --help, --version and unknown long options on all five programs: help on standard
# output with 0, one version line with 0, and a one-line usage error with 2; none of
# them reads or writes a file (toplist's list stays as it was).
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
bin=${BBS_BIN:?}
work=$(mktemp -d "${TMPDIR:-/tmp}/linux_options.XXXXXX")
trap 'rm -rf "$work"' EXIT

printf 'SONG.ZIP      [003] A tune\r\n\x1a' > "$work/FILES.BBS"
cp "$work/FILES.BBS" "$work/FILES.BBS.orig"

for program in editor describe runpick areahop toplist; do
  for case in help version unknown; do
    case $case in
      help) args=(--help) want=0 ;;
      version) args=(--version) want=0 ;;
      unknown) args=(--frobnicate) want=2 ;;
    esac
    (cd "$work" && setsid "$bin/$program" "${args[@]}" </dev/null >"$work/out" 2>"$work/err")
    code=$?
    label="$program ${args[*]}"
    [ "$code" = "$want" ] || fail "$label: exit $code, wanted $want"
    case $case in
      help)
        [ "$(wc -l < "$work/out")" -ge 3 ] || fail "$label: help is '$(cat "$work/out")'"
        grep -q $'\033' "$work/out" && fail "$label: the help holds escape sequences"
        [ -s "$work/err" ] && fail "$label: standard error: $(cat "$work/err")" ;;
      version)
        grep -Eqx "$program \(bbstools\) [0-9]+\.[0-9]+(\.[0-9]+)?" "$work/out" ||
          fail "$label: '$(cat "$work/out")'" ;;
      unknown)
        [ -s "$work/out" ] && fail "$label: standard output: $(cat "$work/out")"
        [ "$(wc -l < "$work/err")" = 1 ] && grep -q "^$program: .*--frobnicate.*usage" "$work/err" ||
          fail "$label: standard error: $(cat "$work/err")" ;;
    esac
    cmp -s "$work/FILES.BBS" "$work/FILES.BBS.orig" || fail "$label: FILES.BBS changed"
    leftover=$(cd "$work" && ls | grep -v -e '^FILES.BBS' -e '^out$' -e '^err$')
    [ -z "$leftover" ] || fail "$label: left $leftover"
  done
done

finish "linux options: all passed"
