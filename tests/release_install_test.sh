#!/bin/bash
# Installs the build into a temporary prefix and runs the installed programs there:
# every file in its place, describe's help block kept behind its image, and the programs
# working on the demo samples from the installed share directory.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
build=$(cd "$BBS_BIN/.." && pwd)
src=$BBS_SOURCE
tmp=$(mktemp -d "${TMPDIR:-/tmp}/release_install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

prefix=$tmp/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  die "cmake --install"
fi

for f in lib/bbstools/bin/editor bin/describe bin/runpick bin/areahop bin/toplist; do
  [ -x "$prefix/$f" ] || fail "$f not installed"
done
for p in bbstools-editor describe runpick areahop toplist; do
  [ -f "$prefix/share/man/man1/$p.1.gz" ] || [ -f "$prefix/share/man/man1/$p.1" ] ||
    fail "man page $p.1 not installed"
done
# A bare "editor" in PREFIX/bin (before /usr/bin in PATH) would stand in for the system's
# editor (git commit, sensible-editor), and editor.1 for its page.
for f in bin/editor share/man/man1/editor.1.gz share/man/man1/editor.1; do
  [ -e "$prefix/$f" ] && fail "$f installed: it would shadow the system's editor"
done
for f in share/doc/bbstools/LICENSE share/doc/bbstools/README.md \
  share/doc/bbstools/examples/toplist-areas.service share/doc/bbstools/examples/toplist-areas.timer; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done
[ -x "$prefix/share/doc/bbstools/examples/describe-upload.sh" ] ||
  fail "share/doc/bbstools/examples/describe-upload.sh not installed as a program"
for f in share/bbstools/areahop.bash share/bbstools/areahop.zsh share/bbstools/areahop.fish \
  share/bbstools/demo.sh share/bbstools/demo/VC.MNU share/bbstools/demo/FILECFG.PRO \
  share/bbstools/demo/D/FILES/UTIL/FILES.BBS share/bbstools/demo/D/FILES/MUSIC/FUNKY.MOD; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done
# The shell functions tell where to source them from: the prefix they went to.
for shell in bash zsh fish; do
  grep -qF "source $prefix/share/bbstools/areahop.$shell" "$prefix/share/bbstools/areahop.$shell" 2>/dev/null ||
    fail "areahop.$shell names another prefix: $(sed -n 2p "$prefix/share/bbstools/areahop.$shell" 2>&1)"
done
# Each program is installed by one rule only.
for p in editor describe runpick areahop toplist; do
  n=$(grep -c "/bin/$p\$" "$tmp/install.log")
  [ "$n" = 1 ] || fail "bin/$p installed $n times"
done

# The help block: the ten shipped lines (412 bytes, CR LF after each) end the installed
# executable exactly as they end the built one.
help=$src/describe/help.txt
if [ -f "$help" ] && [ -x "$prefix/bin/describe" ]; then
  size=$(wc -c <"$help")
  [ "$size" = 412 ] || fail "help.txt is $size bytes, not 412"
  tail -c "$size" "$prefix/bin/describe" | cmp -s - "$help" ||
    fail "installed describe does not end with its help block"
fi

# The installed programs on the installed samples.
work=$tmp/work
cp -R "$prefix/share/bbstools/demo" "$work"
(
  cd "$work/D/FILES/MUSIC" || exit 1
  "$prefix/bin/describe" FUNKY.MOD </dev/null >/dev/null 2>&1
  echo "rc=$?"
  printf '[00] MOD: Funky Beat' | cmp -s - FILE_ID.DIZ && echo "diz=ok"
) >"$tmp/describe.out"
grep -q '^rc=0$' "$tmp/describe.out" || fail "installed describe FUNKY.MOD: $(cat "$tmp/describe.out")"
grep -q '^diz=ok$' "$tmp/describe.out" || fail "installed describe wrote the wrong FILE_ID.DIZ"

(
  cd "$work/D/FILES/UTIL" || exit 1
  "$prefix/bin/toplist" /Ts </dev/null >/dev/null 2>&1
  echo "rc=$?"
) >"$tmp/toplist.out"
grep -q '^rc=0$' "$tmp/toplist.out" || fail "installed toplist /Ts: $(cat "$tmp/toplist.out")"
[ -f "$work/D/FILES/UTIL/FILES.TOP" ] || fail "installed toplist wrote no FILES.TOP"
[ -e "$work/D/FILES/UTIL/FILES.TMP" ] && fail "FILES.TMP left behind"

# Help screens: toplist's goes to standard output; areahop without parameters ends with 8.
out=$("$prefix/bin/toplist" '/?' </dev/null 2>&1)
rc=$?
[ "$rc" = 8 ] || fail "installed toplist /? exit $rc"
case $out in *"Top 10 in FILES.BBS"*) ;; *) fail "toplist /? printed: $out" ;; esac

# describe alone: the banner (real time, about ten seconds) and the help text, status 8.
# It draws on a terminal, so it runs in tmux when tmux is there.
if command -v tmux >/dev/null 2>&1 && [ -f "$src/tests/tmux_lib.sh" ]; then
  # shellcheck source=tests/tmux_lib.sh
  . "$src/tests/tmux_lib.sh"
  trap 'tmx_cleanup; rm -rf "$tmp"' EXIT
  s=usage
  tmx_start "$s" 80 25 "cd '$work' && '$prefix/bin/describe'; echo \"exit-\"\"status=\$?\""
  if tmx_wait_for "$s" 'exit-status=' 40; then
    screen=$(tmx_capture "$s")
    case $screen in *"exit-status=8"*) ;; *) fail "installed describe alone: no exit status 8" ;; esac
    case $screen in *"Podla obsahu suboru, ktoreho meno je uvedene ako prvy parameter,"*) ;;
      *) fail "installed describe alone: no Slovak help text" ;; esac
    case $screen in *".S3M - zvukovy subor S3M"*) ;; *) fail "help text incomplete" ;; esac
  else
    fail "installed describe alone did not end: $(tmx_capture "$s")"
  fi
  tmx_kill "$s"
else
  echo "SKIP: describe's usage screen (no tmux or tests/tmux_lib.sh)"
fi

# The installed demo finds the editor where the install put it.
plan=$(env -u BBS_BIN sh "$prefix/share/bbstools/demo.sh" </dev/null 2>&1)
case $plan in *"programs:      $prefix/bin"*) ;; *) fail "installed demo: $plan" ;; esac
if command -v tmux >/dev/null 2>&1 && declare -F tmx_start >/dev/null; then
  s=demo
  tmx_start "$s" 80 25 "env -u BBS_BIN BBS_DEMO_DIR='$tmp/demo' sh '$prefix/share/bbstools/demo.sh'"
  if tmx_wait_screen "$s" runpick 'Program menu' 20; then
    tmx_send "$s" Enter  # E: the editor on WELCOME.TXT
    tmx_wait_screen "$s" editor 'Welcome to the bbstools demo BBS' 20 ||
      tmx_fail "$s" "installed demo: the editor did not open WELCOME.TXT"
  else
    tmx_fail "$s" "installed demo: no menu"
  fi
  tmx_kill "$s"
fi

# make uninstall: every file of the manifest and bbstools' own directories go; the
# shared directories stay, and so does a file of another package in them.
manifest=$build/install_manifest.txt
: >"$prefix/bin/other-tool"
if [ -f "$manifest" ] && grep -qxF "$prefix/bin/toplist" "$manifest"; then
  cp "$manifest" "$tmp/manifest"
  sh "$src/scripts/uninstall.sh" "$tmp/manifest" >"$tmp/uninstall.log" 2>&1 ||
    fail "uninstall: $(cat "$tmp/uninstall.log")"
  left=$(cd "$prefix" && find . ! -type d | sort)
  [ "$left" = "./bin/other-tool" ] || fail "uninstall left: $left"
  for d in share/bbstools share/doc/bbstools lib/bbstools; do
    [ -e "$prefix/$d" ] && fail "uninstall left $d"
  done
  [ -d "$prefix/bin" ] || fail "uninstall removed bin, which other packages share"
else
  fail "no install manifest naming $prefix/bin/toplist in $build"
fi

finish "release install: ok"
