#!/bin/bash
# cpack builds the Debian package from the build tree; it holds the five programs, the
# manual pages, the shell functions and the demo, under /usr, leaves the system's
# /usr/bin/editor alternative alone (its editor is registered as one instead), and
# describe in it still ends with its help block.
set -u
build=$(cd "$BBS_BIN/.." && pwd)
src=$BBS_SOURCE
if ! command -v cpack >/dev/null 2>&1 || ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "SKIP: cpack or dpkg-deb is missing"
  exit 0
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/release_deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# gzip keeps the test quick on the large sanitizer build; the package itself uses the
# default compression.
if ! (cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" \
  -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip) >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
fi
deb=$(ls "$tmp"/out/bbstools_*.deb 2>/dev/null | head -1)
if [ -z "$deb" ]; then
  cat "$tmp/cpack.log"
  echo "FAIL: no bbstools_*.deb produced"
  exit 1
fi

[ "$(dpkg-deb -f "$deb" Package)" = bbstools ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "bbstools developers" ] || fail "maintainer: $(dpkg-deb -f "$deb" Maintainer)"
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in *libncursesw6*|*libtinfo6*) ;; *) fail "Depends names no ncurses library: $depends" ;; esac

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$tmp/contents"
# /usr/bin/editor and its page are the system's "editor" alternative: the package keeps
# its editor apart and registers it, leaving the links alone.
for f in /usr/bin/editor /usr/share/man/man1/editor.1.gz; do
  grep -qx "$f" "$tmp/contents" && fail "the package would overwrite the alternative's $f"
done
dpkg-deb -e "$deb" "$tmp/control"
grep -q 'update-alternatives --install /usr/bin/editor editor /usr/lib/bbstools/bin/editor' \
  "$tmp/control/postinst" 2>/dev/null || fail "postinst does not register the editor alternative"
grep -q 'update-alternatives --remove editor /usr/lib/bbstools/bin/editor' "$tmp/control/prerm" \
  2>/dev/null || fail "prerm does not remove the editor alternative"
for f in /usr/lib/bbstools/bin/editor /usr/bin/describe /usr/bin/runpick /usr/bin/areahop /usr/bin/toplist \
  /usr/share/man/man1/toplist.1.gz /usr/share/man/man1/bbstools-editor.1.gz \
  /usr/share/bbstools/areahop.bash /usr/share/bbstools/demo.sh /usr/share/bbstools/demo/VC.MNU; do
  grep -qx "$f" "$tmp/contents" || fail "$f is not in the package"
done

dpkg-deb -x "$deb" "$tmp/root"
help=$src/describe/help.txt
if [ -f "$help" ]; then
  tail -c "$(wc -c <"$help")" "$tmp/root/usr/bin/describe" | cmp -s - "$help" ||
    fail "describe in the package lost its help block"
fi
if [ -f "$tmp/root/usr/share/man/man1/toplist.1.gz" ] && command -v man >/dev/null 2>&1; then
  err=$(LC_ALL=C.UTF-8 man -l "$tmp/root/usr/share/man/man1/toplist.1.gz" 2>&1 >/dev/null)
  [ -z "$err" ] || fail "man toplist from the package: $err"
fi

[ "$fails" = 0 ] || exit 1
echo "release deb: ok ($(basename "$deb"))"
