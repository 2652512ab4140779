#!/bin/bash
# The shipped examples of real use work as their comments say: describe-upload.sh on
# sample uploads (a module, a drawing, a file of another kind, a missing file, a name
# beginning with "-") prints the new FILE_ID.DIZ or gives the status it names; the
# systemd units pass `systemd-analyze verify` (else a check of their sections and keys),
# and the service's command, run as the unit gives it on a copy of the demo's areas,
# writes each area's top ten.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
export LC_ALL=C
bin=${BBS_BIN:?}
examples=${BBS_SOURCE:?}/examples
samples=$bin/../samples/demo
tmp=$(mktemp -d "${TMPDIR:-/tmp}/release_examples.XXXXXX")
trap 'rm -rf "$tmp"; test_cleanup' EXIT
[ -f "$samples/VC.MNU" ] || die "no demo samples in $samples"

# --- describe-upload.sh ---
upload=$tmp/upload
mkdir "$upload"
cp "$samples/D/FILES/MUSIC/FUNKY.MOD" "$upload/"
cp "$samples/D/FILES/MUSIC/FUNKY.MOD" "$upload/-dash.mod"
{ printf 'RIFF'; printf '%038d' 0 | tr 0 x; printf 'Logo\0Firma\0rest'; } >"$upload/LOGO.CDR"
printf 'text\r\n' >"$upload/README.TXT"
# FILE | status | standard output (printf format) | a text of standard error
while IFS='|' read -r file status out err; do
  got=$(cd "$tmp" && PATH=$bin:$PATH sh "$examples/describe-upload.sh" "$file" 2>"$tmp/err"; echo "rc=$?")
  want=$(printf "$out"; echo "rc=$status")
  [ "$got" = "$want" ] || fail "describe-upload.sh $file: got $(printf '%s' "$got" | od -c | head -3)"
  if [ -z "$err" ]; then
    [ -s "$tmp/err" ] && fail "describe-upload.sh $file: standard error $(cat "$tmp/err")"
  else
    grep -qF -- "$err" "$tmp/err" || fail "describe-upload.sh $file: standard error $(cat "$tmp/err")"
  fi
done <<'CASES'
upload/FUNKY.MOD|0|[00] MOD: Funky Beat\n|
upload/README.TXT|1||no description for README.TXT
upload/-dash.mod|0|[00] MOD: Funky Beat\n|
upload/LOGO.CDR|0|[00] CDR: Logo\r\nFirma\n|
upload/README.TXT|1||no description for README.TXT
upload/NOPE.XM|2||Runtime error 2 at open ./NOPE.XM.
|64||usage: describe-upload.sh UPLOADED-FILE
CASES
# The description is the one describe wrote beside the upload.
printf '[00] CDR: Logo\r\nFirma' | cmp -s - "$upload/FILE_ID.DIZ" ||
  fail "FILE_ID.DIZ beside the uploads: $(od -c "$upload/FILE_ID.DIZ" | head -3)"

# --- toplist-areas.service and .timer ---
units=$tmp/units
mkdir "$units"
area_root=$tmp/bbs
cp -R "$samples/." "$area_root/"
# The units as a sysop adapts them: this build's toplist, this copy of the areas (the
# demo keeps drive D: in a directory D of its own).
adapt() { sed -e "s|/usr/bin/toplist|$bin/toplist|; s|DOS_DRIVE_D=/srv/bbs|&/D|; s|/srv/bbs|$area_root|g" "$@"; }
adapt \
  "$examples/toplist-areas.service" >"$units/toplist-areas.service"
cp "$examples/toplist-areas.timer" "$units/"
if command -v systemd-analyze >/dev/null 2>&1; then
  out=$(cd "$units" && systemd-analyze verify --man=no ./toplist-areas.service ./toplist-areas.timer 2>&1)
  rc=$?
  [ "$rc" = 0 ] && [ -z "$out" ] || fail "systemd-analyze verify: status $rc: $out"
else
  echo "SKIP: systemd-analyze is not installed; the units' sections and keys are checked"
fi
# Every line of the units is a comment, a section or a known key.
keys='Description|Documentation|Type|User|Environment|WorkingDirectory|ExecStart|TimeoutStartSec|OnCalendar|Persistent|WantedBy'
bad=$(cat "$units"/toplist-areas.* | grep -vE "^(#.*|\[(Unit|Service|Timer|Install)\]|($keys)=.+|)$")
[ -z "$bad" ] || fail "unit lines that are neither comments, sections nor known keys: $bad"
grep -q '^OnCalendar=' "$units/toplist-areas.timer" || fail "the timer has no OnCalendar="
grep -q '^WantedBy=timers.target$' "$units/toplist-areas.timer" || fail "the timer is not for timers.target"

# The service's command, run as systemd would: its environment, in its directory.
value() { sed -n "s/^$1=//p" "$units/toplist-areas.service"; }
env_line=$(value Environment)
workdir=$(value WorkingDirectory)
read -r -a command <<<"$(value ExecStart)"
[ "$workdir" = "$area_root" ] || fail "WorkingDirectory=$workdir"
out=$(cd "$workdir" && env -i PATH=/usr/bin:/bin "$env_line" "${command[@]}" </dev/null 2>&1)
rc=$?
[ "$rc" = 0 ] || fail "the service's command: status $rc: $out"
for area in UTIL MUSIC GRAPHICS; do
  [ -s "$area_root/D/FILES/$area/FILES.TOP" ] || fail "the service wrote no FILES.TOP in $area"
done
case $out in *"Dir not found"*) ;; *) fail "the service's run: $out" ;; esac
# The crontab line of the service's comments does the same.
cron=$(sed -n 's/^#   30 4 \* \* \*  //p' "$examples/toplist-areas.service" | adapt)
[ -n "$cron" ] || fail "no crontab line in toplist-areas.service"
rm -f "$area_root"/D/FILES/*/FILES.TOP
(env -i PATH=/usr/bin:/bin sh -c "$cron") </dev/null >"$tmp/cron.out" 2>&1 ||
  fail "the crontab line: $(cat "$tmp/cron.out")"
[ -s "$area_root/D/FILES/UTIL/FILES.TOP" ] || fail "the crontab line wrote no FILES.TOP"

finish "release examples: ok"
