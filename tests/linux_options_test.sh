#!/usr/bin/env bash
# The command-line conventions of all five programs, run as a user starts them:
# - the help forms -h, -? and /? give each program's own help (status as its DOS help
#   form), --help the usage on standard output (0), --version the program's own
#   version, as its help shows it, and the package's (0); none of them reads or writes a
#   file (toplist's list stays as it was, nothing appears in the directory);
# - unknown long options are a one-line usage error (2);
# - "--" ends the options: a file named "-h", "-x.mod", "/?" is taken as a file;
# - a fatal file error keeps its "Runtime error N at PLACE." line and adds the Linux
#   reason "PROGRAM: NAME: reason", NAME as the user wrote it, the status unchanged;
# - control bytes of a name in both lines are shown as "?".
set -u
. "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
bin=${BBS_BIN:?}
work=$(mktemp -d "${TMPDIR:-/tmp}/linux_options.XXXXXX")
S="linopt$$"
trap 'tmx_kill "$S" 2>/dev/null; tmx_cleanup; chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
fail_session=

printf 'SONG.ZIP      [003] A tune\r\n\x1a' > "$work/FILES.BBS"
cp "$work/FILES.BBS" "$work/FILES.BBS.orig"
package='[0-9]+\.[0-9]+\.[0-9]+'

# run PROGRAM ARGS...: in $work, without a terminal; status in $code, output in out/err.
run() {
  local program=$1
  shift
  (cd "$work" && setsid "$bin/$program" "$@" </dev/null >"$work/out" 2>"$work/err")
  code=$?
}

# leftovers: what a run left in $work beyond the fixtures.
leftovers() {
  (cd "$work" && ls -A | grep -v -x -e FILES.BBS -e FILES.BBS.orig -e out -e err)
}

# --- Help and version: status, the first line, where it goes, nothing made ----------
# program | parameter | status | stream | first line (a regular expression, whole line)
while IFS='|' read -r program arg want stream first; do
  run "$program" "$arg"
  label="$program $arg"
  [ "$code" = "$want" ] || fail "$label: exit $code, wanted $want"
  got=$(head -1 "$work/$stream" | tr -d '\r')
  printf '%s\n' "$got" | grep -Eqx -- "$first" || fail "$label: first line '$got' on $stream"
  [ "$stream" = out ] && [ -s "$work/err" ] && fail "$label: standard error: $(cat "$work/err")"
  grep -q $'\033' "$work/out" "$work/err" && fail "$label: escape sequences in the output"
  cmp -s "$work/FILES.BBS" "$work/FILES.BBS.orig" || fail "$label: FILES.BBS changed"
  left=$(leftovers)
  [ -z "$left" ] || fail "$label: left $left"
  (cd "$work" && rm -f -- $left)
done <<EOF
editor|-h|0|out|Usage: editor FILE
editor|-?|0|out|Usage: editor FILE
editor|/?|0|out|Usage: editor FILE
editor|--help|0|out|Usage: editor FILE
editor|--version|0|out|editor \(bbstools $package\)
describe|-h|8|out|Podla obsahu suboru, ktoreho meno je uvedene ako prvy parameter,.*
describe|-?|8|out|Podla obsahu suboru, ktoreho meno je uvedene ako prvy parameter,.*
describe|/?|8|out|Podla obsahu suboru, ktoreho meno je uvedene ako prvy parameter,.*
describe|--help|0|out|Usage: describe FILE \[DESCRIPTION-FILE\]
describe|--version|0|out|describe \(bbstools $package\)
runpick|-h|8|out|Program menu 1\.1  .*
runpick|-?|8|out|Program menu 1\.1  .*
runpick|/?|8|out|Program menu 1\.1  .*
runpick|--help|0|out|Usage: runpick \[MENU-FILE\] \[/F:FILE\]
runpick|--version|0|out|runpick 1\.1 \(bbstools $package\)
areahop|-h|8|err|Areahopper 1\.1  .*
areahop|-?|8|err|Areahopper 1\.1  .*
areahop|/?|8|err|Areahopper 1\.1  .*
areahop|--help|0|out|Usage: areahop CONFIGURATION \[MAP-FILE\]
areahop|--version|0|out|areahop 1\.1 \(bbstools $package\)
toplist|-h|8|out|Top 10 in FILES\.BBS
toplist|-?|8|out|Top 10 in FILES\.BBS
toplist|/?|8|out|Top 10 in FILES\.BBS
toplist|--help|0|out|Usage: toplist \[/T \| /Tc\]
toplist|--version|0|out|toplist 1\.0 \(bbstools $package\)
EOF

# The version --version names is the one the help shows, and the package's is the build's.
for program in runpick areahop toplist; do
  run "$program" --version
  own=$(sed -E 's/^[a-z]+ ([0-9.]+) .*/\1/' "$work/out")
  run "$program" '/?'
  grep -Eq "^(Program menu|Areahopper|toplist) $own " "$work/out" "$work/err" ||
    fail "$program: --version says $own, the help: $(head -1 "$work/out" "$work/err")"
done
run toplist --version
[ "$(sed -E 's/.*\(bbstools (.*)\)$/\1/' "$work/out")" = "$(sed -En \
  's/^project\(bbstools VERSION ([0-9.]+).*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../CMakeLists.txt")" ] ||
  fail "toplist --version: $(cat "$work/out"), not the package's version"

# Every --help names the DOS help forms and the two long options.
for program in editor describe runpick areahop toplist; do
  run "$program" --help
  for word in -h '-?' '/?' -- --help --version; do
    grep -qF -- "$word" "$work/out" || fail "$program --help does not name $word"
  done
done

# --- Unknown long options: one usage line, status 2, nothing read or written ---------
for program in editor describe runpick areahop toplist; do
  run "$program" --frobnicate
  [ "$code" = 2 ] || fail "$program --frobnicate: exit $code"
  [ -s "$work/out" ] && fail "$program --frobnicate: standard output: $(cat "$work/out")"
  [ "$(wc -l <"$work/err")" = 1 ] && grep -q "^$program: .*--frobnicate.*usage" "$work/err" ||
    fail "$program --frobnicate: standard error: $(cat "$work/err")"
  [ -z "$(leftovers)" ] || fail "$program --frobnicate: left $(leftovers)"
done
cmp -s "$work/FILES.BBS" "$work/FILES.BBS.orig" || fail "FILES.BBS changed"

# --- "--" ends the options -------------------------------------------------------------
dd="$work/dashes"
mkdir "$dd"
printf 'Dashed Tune\0\0\0\0\0\0\0\0\0M.K.' >"$dd/-x.mod"
printf '; no entries\r\n' >"$dd/-x.mnu"
: >"$dd/-h"
# program | parameters (blank-separated) | status | standard error (whole; * not looked
# at: areahop's help goes there) | FILE_ID.DIZ made
while IFS='|' read -r program params want err made; do
  rm -f "$dd/FILE_ID.DIZ"
  read -r -a args <<<"$params"
  (cd "$dd" && setsid "$bin/$program" "${args[@]}" </dev/null >"$work/out" 2>"$work/err")
  code=$?
  label="$program $params"
  [ "$code" = "$want" ] || fail "$label: exit $code, wanted $want"
  [ "$err" = '*' ] || [ "$(cat "$work/err")" = "$err" ] ||
    fail "$label: standard error '$(cat "$work/err")'"
  if [ -n "$made" ]; then
    [ "$(cat "$dd/FILE_ID.DIZ" 2>/dev/null)" = "$made" ] || fail "$label: FILE_ID.DIZ '$(cat "$dd/FILE_ID.DIZ" 2>/dev/null)'"
  fi
done <<'EOF'
describe|-- -x.mod|0||[00] MOD: Dashed Tune
describe|-x.mod|8||
runpick|-- -x.mnu|0||
runpick|-x.mnu|8||
areahop|-- -h|0|areahop: no file area with a directory in -h|
areahop|-h|8|*|
toplist|-- /?|0||
toplist|/?|8||
EOF
(cd "$dd" && setsid "$bin/toplist" -- '/?' </dev/null >"$work/out" 2>&1)
tr -d '\r' <"$work/out" | grep -qx 'FILES.BBS not found!' || fail "toplist -- /?: $(cat "$work/out")"
[ "$(ls -A "$dd" | LC_ALL=C sort | tr '\n' ' ')" = "-h -x.mnu -x.mod " ] ||
  fail "left in the directory: $(ls -A "$dd")"

# The editor takes "-h" after "--" as its file: shown, saved by Esc, status 0.
if tmx_require >/dev/null; then
  fail_session=$S
  printf 'dashed\r\n' >"$dd/-h"
  tmx_start "$S" 80 25 "cd '$dd' && '$bin/editor' -- -h; echo rc=\$? > rc; sleep 30"
  tmx_wait_screen "$S" editor "dashed" 10 || fail "editor -- -h: the file is not shown"
  tmx_send "$S" End '!' Escape
  for _ in $(seq 100); do [ -s "$dd/rc" ] && break; sleep 0.1; done
  [ "$(cat "$dd/rc" 2>/dev/null)" = rc=0 ] || fail "editor -- -h: $(cat "$dd/rc" 2>/dev/null)"
  [ "$(cat "$dd/-h")" = $'dashed!\x1a' ] || fail "editor -- -h saved '$(od -c "$dd/-h")'"
  tmx_kill "$S"
  fail_session=
else
  echo "SKIP: editor -- -h (no tmux)"
fi

# --- The reason line -------------------------------------------------------------------
# An unprivileged user runs copies of the programs (the build may lie in a directory that
# user cannot reach) in a directory of its own.
rd="$work/reasons"
mkdir -p "$rd/bin"
cp "$bin"/editor "$bin"/describe "$bin"/runpick "$bin"/areahop "$bin"/toplist "$rd/bin/"
chmod 0755 "$work" "$rd" "$rd/bin"
for name in locked.mod locked.lst locked.pro locked.txt VC.MNU; do
  printf 'x\r\n' >"$rd/$name"
  chmod 0200 "$rd/$name"
done
mkdir "$rd/music.mod" "$rd/dirs.lst" "$rd/areas.pro" "$rd/text.txt"
as_user=()
if [ "$(id -u)" = 0 ]; then
  chown -R 65534:65534 "$rd"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
esc=$'\033]0;owned\007'
# program | parameter | status | the two lines on standard error
while IFS='|' read -r program arg want report reason; do
  arg=${arg//ESC/$esc}
  label="$program $arg"
  if [ "$program" = editor ]; then
    command -v script >/dev/null || { echo "SKIP: $label (no script(1))"; continue; }
    (cd "$rd" && "${as_user[@]}" script -qec "ASAN_OPTIONS=detect_leaks=0 ./bin/editor '$arg'" \
      /dev/null </dev/null >"$work/err" 2>&1)
    code=$?
    # The terminal's own sequences come before the report; the lines end in CR LF.
    tr -d '\r' <"$work/err" | sed 's/.*\(Runtime error\)/\1/' | grep -e '^Runtime error' -e '^editor:' \
      >"$work/lines"
  else
    (cd "$rd" && "${as_user[@]}" ./bin/"$program" "$arg" </dev/null >"$work/out" 2>"$work/err")
    code=$?
    cp "$work/err" "$work/lines"
  fi
  [ "$code" = "$want" ] || fail "$label: exit $code, wanted $want"
  [ "$(cat "$work/lines")" = "$report"$'\n'"$reason" ] ||
    fail "$label: standard error '$(cat -v "$work/lines")'"
  grep -q $'[\033\007]' "$work/lines" && fail "$label: control bytes reach the terminal"
done <<'EOF'
describe|nosuch.mod|2|Runtime error 2 at open NOSUCH.MOD.|describe: nosuch.mod: No such file or directory
describe|locked.mod|5|Runtime error 5 at open LOCKED.MOD.|describe: locked.mod: Permission denied
describe|music.mod|5|Runtime error 5 at open MUSIC.MOD.|describe: music.mod: Is a directory
describe|aESC.mod|2|Runtime error 2 at open A?]0;OWNED?.MOD.|describe: a?]0;owned?.mod: No such file or directory
toplist|@nosuch.lst|2|Runtime error 2 at open nosuch.lst.|toplist: nosuch.lst: No such file or directory
toplist|@locked.lst|5|Runtime error 5 at open locked.lst.|toplist: locked.lst: Permission denied
toplist|@dirs.lst|5|Runtime error 5 at open dirs.lst.|toplist: dirs.lst: Is a directory
toplist|@ESC.lst|2|Runtime error 2 at open ?]0;owned?.lst.|toplist: ?]0;owned?.lst: No such file or directory
areahop|nosuch.pro|2|Runtime error 2 at open nosuch.pro.|areahop: nosuch.pro: No such file or directory
areahop|locked.pro|5|Runtime error 5 at open locked.pro.|areahop: locked.pro: Permission denied
areahop|areas.pro|5|Runtime error 5 at open areas.pro.|areahop: areas.pro: Is a directory
areahop|ESC.pro|2|Runtime error 2 at open ?]0;owned?.pro.|areahop: ?]0;owned?.pro: No such file or directory
runpick|VC.MNU|5|Runtime error 5 at open VC.MNU.|runpick: VC.MNU: Permission denied
editor|locked.txt|5|Runtime error 5 at open locked.txt.|editor: locked.txt: Permission denied
editor|text.txt|5|Runtime error 5 at open text.txt.|editor: text.txt: Is a directory
EOF
finish "linux options: all passed"
