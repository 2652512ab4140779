#!/bin/bash
# cpack builds the Debian package from the build tree; it holds the five programs, the
# manual pages, the shell functions and the demo, under /usr, leaves the system's
# /usr/bin/editor alternative alone (its editor is registered as one instead), and
# describe in it still ends with its help block. The package is one lintian accepts: a
# machine-readable copyright file, a changelog, a maintainer with an address, stripped
# programs but describe, executable demo scripts and shell functions that name /usr;
# lintian itself, where it is installed, reports no error and no warning that the
# package's overrides do not explain.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
build=$(cd "$BBS_BIN/.." && pwd)
src=$BBS_SOURCE
if ! command -v cpack >/dev/null 2>&1 || ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "SKIP: cpack or dpkg-deb is missing"
  exit 0
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/release_deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# gzip keeps the test quick on the large sanitizer build; the package itself uses the
# default compression.
if ! (cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" \
  -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip) >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  die "cpack -G DEB"
fi
deb=$(ls "$tmp"/out/bbstools_*.deb 2>/dev/null | head -1)
if [ -z "$deb" ]; then
  cat "$tmp/cpack.log"
  die "no bbstools_*.deb produced"
fi

[ "$(dpkg-deb -f "$deb" Package)" = bbstools ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
case $maintainer in ?*" <"?*@?*.?*">") ;; *) fail "maintainer without an address: $maintainer" ;; esac
# Every line of the description within 80 columns, the field name included on the first.
dpkg-deb -f "$deb" Description | awk -v first="Description: " \
  'length((NR == 1 ? first : "") $0) > 80 { print "line " NR " has " length($0) " characters" }' \
  >"$tmp/description"
[ -s "$tmp/description" ] && fail "description: $(cat "$tmp/description")"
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
doc=$tmp/root/usr/share/doc/bbstools
head -1 "$doc/copyright" 2>/dev/null |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "no machine-readable copyright file"
grep -q '^License: Expat$' "$doc/copyright" 2>/dev/null || fail "the copyright file names no licence"
grep -qF 'Copyright: 2026 the bbstools authors' "$doc/copyright" 2>/dev/null ||
  fail "the copyright file names no holder"
grep -qi 'all rights reserved' "$doc/copyright" 2>/dev/null && fail "the copyright file reserves all rights"
# The licence text of the copyright file is the one of LICENSE, line for line.
diff <(awk 'text; /^License: Expat$/ && ++n == 2 { text = 1 }' "$doc/copyright" | sed 's/^ //; s/^\.$//') \
  <(sed -n '/^Permission/,$p' "$src/LICENSE") >"$tmp/licence.diff" ||
  fail "the copyright file's licence differs from LICENSE: $(head -5 "$tmp/licence.diff")"
[ -e "$doc/LICENSE" ] && fail "the package ships LICENSE besides its copyright file"
for f in describe-upload.sh toplist-areas.service toplist-areas.timer; do
  [ -f "$doc/examples/$f" ] || fail "examples/$f is not in the package"
done
[ -x "$doc/examples/describe-upload.sh" ] || fail "examples/describe-upload.sh is not executable"
first=$(gzip -dc "$doc/changelog.gz" 2>/dev/null | head -1)
[ "$first" = "bbstools ($(dpkg-deb -f "$deb" Version)) unstable; urgency=medium" ] ||
  fail "changelog.gz starts: $first"
gzip -dc "$doc/changelog.gz" 2>/dev/null | grep -qF -- " -- $maintainer  " ||
  fail "the changelog is not signed by the maintainer"
# Stripped: no symbol table left, describe excepted (its help block is behind its image).
for f in usr/bin/runpick usr/bin/areahop usr/bin/toplist usr/lib/bbstools/bin/editor; do
  if command -v readelf >/dev/null 2>&1 && readelf -S "$tmp/root/$f" 2>/dev/null | grep -q '\.symtab'; then
    fail "$f is not stripped"
  fi
done
overrides=$tmp/root/usr/share/lintian/overrides/bbstools
for tag in statically-linked-binary embedded-library unstripped-binary-or-object; do
  grep -q "^bbstools: $tag .*usr/bin/describe" "$overrides" 2>/dev/null || fail "no override for describe's $tag"
done
for f in "$tmp"/root/usr/share/bbstools/demo/*.SH; do
  [ -x "$f" ] || fail "${f#"$tmp/root"} is not executable"
done
for shell in bash zsh fish; do
  grep -q "source /usr/share/bbstools/areahop.$shell" "$tmp/root/usr/share/bbstools/areahop.$shell" ||
    fail "areahop.$shell does not name /usr: $(sed -n 2p "$tmp/root/usr/share/bbstools/areahop.$shell")"
done

if [ -f "$tmp/root/usr/share/man/man1/toplist.1.gz" ] && command -v man >/dev/null 2>&1; then
  err=$(LC_ALL=C.UTF-8 man -l "$tmp/root/usr/share/man/man1/toplist.1.gz" 2>&1 >/dev/null)
  [ -z "$err" ] || fail "man toplist from the package: $err"
fi

# lintian, where it is installed (make test installs it as root): errors and warnings
# fail, overridden tags are listed in the log with their reasons. Its exit status only
# tells whether it ran (with --show-overrides it would count the overridden tags too).
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on none --show-overrides --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1
  rc=$?
  grep '^O: ' "$tmp/lintian.log" | sed 's/^/lintian override: /'
  n=$(grep -cE '^[EW]: ' "$tmp/lintian.log")
  if [ "$n" != 0 ]; then
    grep -E '^[EW]: ' "$tmp/lintian.log" | sed 's/^/FAIL: lintian: /'
    fails=$((fails + n))
  elif [ "$rc" != 0 ]; then
    cat "$tmp/lintian.log"
    fail "lintian exit $rc"
  fi
  # A Release build is hardened (fortified, stack protector, RELRO with immediate
  # binding); lintian's informational tags show what it finds missing. A test build
  # (sanitizers, no optimisation) is not, so there it is not asked.
  build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
  if [ "$build_type" = Release ]; then
    lintian -I --pedantic --fail-on none --tag-display-limit 0 "$deb" >"$tmp/lintian-i.log" 2>&1
    grep -E '^[EWIP]: .*hardening-' "$tmp/lintian-i.log" | sed 's/^/FAIL: lintian: /'
    fails=$((fails + $(grep -cE '^[EWIP]: .*hardening-' "$tmp/lintian-i.log")))
  else
    echo "SKIP: lintian's hardening tags (a $build_type build; they are checked on Release)"
  fi
  for f in usr/bin/areahop usr/bin/runpick usr/bin/toplist usr/lib/bbstools/bin/editor; do
    grep -qxF "bbstools: hardening-no-fortify-functions [$f]" "$overrides" ||
      fail "no override with its reason for $f's hardening-no-fortify-functions"
  done
else
  echo "SKIP: lintian is not installed (make test installs it when run as root)"
fi

finish "release deb: ok ($(basename "$deb"))"
