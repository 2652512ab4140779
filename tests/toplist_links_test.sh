#!/bin/bash
# toplist and links and other users' files: a FILES.BBS that is a symbolic link is
# written through (the file it names is rewritten in its own directory, the link
# stays) exactly where the kernel would follow the link for the user who runs it; a
# FILES.TMP or FILES.TOP that another user put into a shared (sticky) area does not
# stop the run. The permission cases run as nobody, on a copy of the program.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
export LC_ALL=C
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
cp "${BBS_BIN:?}/toplist" "$dir/toplist"
bin=$dir/toplist
cd "$dir" || exit 1

# A list with an old block, and what one run makes of it.
printf 'A.ZIP        [04] a\r\n \311\315[ToP]\315\r\n \315\315[ToP]\315\r\nB.ZIP        [05] b\r\n' > old.bbs
mkdir ref && cp old.bbs ref/FILES.BBS
(cd ref && "$bin" >/dev/null) || die "reference run"
cp ref/FILES.BBS new.bbs
cp ref/FILES.TOP new.top
no_temp_in() { ls -a "$@" | grep -q '^FILES\.TMP' && return 1; return 0; }

# --- root: links into another directory, relative, absolute, two in a row ---
while IFS='|' read -r what link second; do
  [ -z "$what" ] && continue
  rm -rf area lists && mkdir area lists
  cp old.bbs lists/LIST.SRC
  chmod 640 lists/LIST.SRC
  ln -s "$link" area/FILES.BBS
  [ -n "$second" ] && ln -s "$second" area/LINK2
  out=$(cd area && "$bin" 2>&1)
  rc=$?
  [ "$rc" = 0 ] || fail "$what: exit $rc ($out)"
  [ -L area/FILES.BBS ] && [ "$(readlink area/FILES.BBS)" = "$link" ] || fail "$what: the link was replaced"
  cmp -s lists/LIST.SRC new.bbs || fail "$what: the list it names is not rewritten"
  [ "$(stat -c %a lists/LIST.SRC)" = 640 ] || fail "$what: the list's mode changed"
  cmp -s area/FILES.TOP new.top || fail "$what: FILES.TOP is not the new block"
  no_temp_in area lists || fail "$what: a temporary is left"
done <<ROWS
relative link|../lists/LIST.SRC|
absolute link|$dir/lists/LIST.SRC|
two links in a row|LINK2|../lists/LIST.SRC
ROWS
echo "links followed: ok"

# --- as nobody, in a shared area (sticky, writable by all, owned by root) ---
as_nobody() { (cd "$1" && shift && setpriv --reuid=65534 --regid=65534 --clear-groups "$bin" "$@"); }
if ! setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
  echo "SKIP: the other-user cases need root (setpriv to nobody)"
  finish "toplist links: ok"
fi
fresh_shared() {
  rm -rf shared own && mkdir shared own
  chmod 1777 shared
  cp old.bbs own/LIST.SRC
  chown -R 65534:65534 own
}

# nobody's own link: followed, the link stays.
fresh_shared
ln -s ../own/LIST.SRC shared/FILES.BBS
chown -h 65534:65534 shared/FILES.BBS
out=$(as_nobody shared 2>&1)
rc=$?
[ "$rc" = 0 ] || fail "nobody's link: exit $rc ($out)"
[ -L shared/FILES.BBS ] || fail "nobody's link: replaced"
cmp -s own/LIST.SRC new.bbs || fail "nobody's link: the list is not rewritten"
no_temp_in shared own || fail "nobody's link: a temporary is left"

# Another user's link: followed only where the kernel follows it for nobody.
fresh_shared
ln -s ../own/LIST.SRC shared/FILES.BBS
chown -h 4242:4242 shared/FILES.BBS
kernel_reads=no
setpriv --reuid=65534 --regid=65534 --clear-groups cat shared/FILES.BBS >/dev/null 2>&1 && kernel_reads=yes
out=$(as_nobody shared 2>&1)
rc=$?
[ -L shared/FILES.BBS ] && [ "$(stat -c %u shared/FILES.BBS)" = 4242 ] || fail "another user's link: replaced"
if [ "$kernel_reads" = no ]; then
  [ "$rc" = 5 ] || fail "another user's link, not followed: exit $rc"
  [ "$out" = "FILES.BBS is a link this user may not follow (another user's, in a shared directory): it is left as it stands." ] ||
    fail "another user's link, not followed: '$out'"
  cmp -s own/LIST.SRC old.bbs || fail "another user's link, not followed: the list changed"
  ls shared | grep -qv '^FILES.BBS$' && fail "another user's link, not followed: files made"
  echo "another user's link: not followed, as the kernel does"
else
  [ "$rc" = 0 ] || fail "another user's link, followed: exit $rc ($out)"
  cmp -s own/LIST.SRC new.bbs || fail "another user's link, followed: the list is not rewritten"
  echo "another user's link: followed, as the kernel does (fs.protected_symlinks is off)"
fi

# --- another user's FILES.TMP or FILES.TOP in the shared area: passed by ---
# name|kind|exit|message|where the block is
while IFS='|' read -r name kind want_rc want_err top; do
  [ -z "$name" ] && continue
  what="another user's $kind at $name"
  fresh_shared
  cp old.bbs shared/FILES.BBS
  chown 65534:65534 shared/FILES.BBS
  printf 'not yours\n' > shared/VICTIM
  case $kind in
    file) printf 'planted\n' > "shared/$name" ;;
    link) ln -s VICTIM "shared/$name" ;;
    pipe) mkfifo "shared/$name" ;;
  esac
  chown -h 4242:4242 "shared/$name" shared/VICTIM
  out=$(timeout 20 bash -c "cd shared && setpriv --reuid=65534 --regid=65534 --clear-groups '$bin' 2>&1")
  rc=$?
  [ "$rc" = "$want_rc" ] || fail "$what: exit $rc ($out)"
  [ "$out" = "$want_err" ] || fail "$what: '$out'"
  cmp -s shared/FILES.BBS new.bbs || fail "$what: the list is not rewritten"
  cmp -s "shared/$top" new.top || fail "$what: no new block in $top"
  [ "$(stat -c %u "shared/$name")" = 4242 ] || fail "$what: it was replaced"
  [ "$kind" = file ] && { cmp -s "shared/$name" <(printf 'planted\n') || fail "$what: it changed"; }
  [ "$(cat shared/VICTIM)" = "not yours" ] || fail "$what: the link's target changed"
  [ -e shared/FILES.TMP.1 ] && fail "$what: FILES.TMP.1 left"
done <<'ROWS'
FILES.TMP|file|0||FILES.TOP
FILES.TMP|link|0||FILES.TOP
FILES.TMP|pipe|0||FILES.TOP
FILES.TOP|file|0|FILES.TOP is another user's: the new block is in FILES.TOP.1.|FILES.TOP.1
FILES.TOP|link|0|FILES.TOP is another user's: the new block is in FILES.TOP.1.|FILES.TOP.1
ROWS
echo "other users' FILES.TMP and FILES.TOP: ok"

# A failure that leaves the temporary behind names it: a read-only list.
fresh_shared
cp old.bbs shared/FILES.BBS
chown 65534:65534 shared/FILES.BBS
chmod 444 shared/FILES.BBS
printf 'planted\n' > shared/FILES.TMP
chown 4242:4242 shared/FILES.TMP
out=$(as_nobody shared 2>&1)
rc=$?
[ "$rc" = 5 ] || fail "read-only list: exit $rc"
[ "$out" = "FILES.BBS is read-only: the new list is left in FILES.TMP.1.
Runtime error 5 at replace FILES.BBS.
toplist: FILES.BBS: Permission denied" ] || fail "read-only list: '$out'"
cmp -s shared/FILES.BBS old.bbs || fail "read-only list: it changed"
cmp -s shared/FILES.TMP.1 new.bbs || fail "read-only list: FILES.TMP.1 is not the new list"
finish "toplist links: ok"
