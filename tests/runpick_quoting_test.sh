#!/bin/bash
# runpick's "!" macros with hostile /F: names, run by /bin/sh: where the spot of a
# macro is followed for certain the command gets the name's exact bytes; where it is
# not (arithmetic, a split here-document end word, a backslash-newline inside "${",
# a "${x#...}" pattern) or a command reads the text again as shell code (sh -c, eval),
# the entry is refused with the line named, status 5, and nothing runs. Nothing of a
# name ever runs.
set -u
. "$BBS_SOURCE/tests/tmux_lib.sh"
tmx_require || exit 0

scratch=$(mktemp -d "${TMPDIR:-/tmp}/runpick_quoting.XXXXXX")
session=rpquote
fail_session=$session
trap 'tmx_cleanup; rm -rf -- "$scratch"' EXIT
work=$scratch/work
mkdir "$work" "$scratch/names"

# The helper that writes the bytes of its arguments, each in brackets.
cat >"$scratch/args" <<'EOF'
#!/bin/sh
printf '[%s]' "$@" > got
EOF
chmod 0755 "$scratch/args"
# runpick with the name held in a file, byte for byte (newlines too).
cat >"$scratch/pick" <<EOF
#!/bin/bash
IFS= read -r -d '' name < "\$2"
exec timeout --foreground 20 '$BBS_BIN/runpick' "\$1" "/F:\$name"
EOF
chmod 0755 "$scratch/pick"

names=(
  '$(touch PWNED)'
  '`touch PWNED`'
  "x'\"; touch PWNED; \"'"
  $'a\ntouch PWNED\n'
  'a b;c|d&e'
  'read-me_1.txt'
)
for i in "${!names[@]}"; do printf '%s' "${names[$i]}" >"$scratch/names/$i"; done

# menu NAME LINES...: a menu of one entry with these body lines.
menu() {
  local file=$work/$1
  shift
  printf '%s\r\n' 'Entry' "$@" >"$file"
}
menu A.MNU "    '$scratch/args' !.! \"!.!\" '!.!'"
menu B.MNU '    cat > got <<EOT' '    !.!' '    EOT'
menu C.MNU '    sh -c "echo !.!"'
menu D.MNU '    echo $(( !.! ))'
menu E.MNU '    cat <<E\' '    OT' '    !.!' '    EOT'
menu F.MNU '    echo "$\' '    {x:-"!.!"}"'
menu G.MNU '    eval "echo !.!"'
menu H.MNU "    x=abc; echo \"\${x#'!.!'}\""

# case MENU  refusal-or-empty  expected-got-with-@-for-the-name
cases=(
  "A.MNU||[@][@   ][@   ]"
  "B.MNU||@   
"
  "C.MNU|line 2: cannot quote !.! safely here: \"sh\" reads text again as shell code|"
  "D.MNU|line 2: cannot quote !.! safely here: inside arithmetic|"
  "E.MNU|line 4: cannot quote !.! safely here: the script is not followed for certain|"
  "F.MNU|line 3: cannot quote !.! safely here: the script is not followed for certain|"
  "G.MNU|line 2: cannot quote !.! safely here: \"eval\" reads text again as shell code|"
  "H.MNU|line 2: cannot quote !.! safely here: in the name or pattern of \${...}|"
)

tmx_start "$session" 80 25 "cd '$work'" || die "tmux did not start"
tmx_wait_idle "$session" || die "the shell did not start"

# pick TAG MENU NAME-INDEX: sets $got to runpick's exit status ("none": it did not end).
pick() {
  local tag=$1 status_file="$scratch/status" rc=0
  rm -f "$work/got"
  got=$(tmx_pick_entry "$session" "clear; env -u COMSPEC '$scratch/pick' $2 '$scratch/names/$3' 2>'$scratch/err'; echo \$? > '$status_file'" "$status_file") || rc=$?
  [ "$rc" = 2 ] && fail "$tag: the menu did not show"
  [ "$rc" = 0 ] || got=none
}

runs=0
for c in "${cases[@]}"; do
  IFS='|' read -r -d '' mnu refusal expected <<<"$c" || true
  expected=${expected%$'\n'}
  for i in "${!names[@]}"; do
    name=${names[$i]}
    tag="$mnu [$name]"
    pick "$tag" "$mnu" "$i"
    runs=$((runs + 1))
    [ -e "$work/PWNED" ] && fail "$tag: the name ran as a command"
    rm -f "$work/PWNED"
    [ -e "$work/RUNPICK.BAT" ] && fail "$tag: RUNPICK.BAT left behind"
    plain=no
    [[ "$name" =~ ^[A-Za-z0-9._/-]+$ ]] && plain=yes
    if [ -n "$refusal" ] && [ "$plain" = no ]; then
      [ "$got" = 5 ] || fail "$tag: status $got, not 5"
      grep -qF "runpick: $refusal" "$scratch/err" || fail "$tag: message: $(cat "$scratch/err")"
    else
      [ "$got" = 0 ] || fail "$tag: status $got: $(cat "$scratch/err")"
      if [ -n "$expected" ]; then
        want=${expected//@/"$name"}
        [ "$(cat "$work/got" 2>/dev/null; echo x)" = "${want}x" ] ||
          fail "$tag: the command got $(od -c "$work/got" 2>/dev/null | head -3), not: $want"
      fi
    fi
  done
done

finish "runpick quoting: $runs runs, nothing of a name ran"
