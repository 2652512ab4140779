#!/bin/sh
# Opens the demo: runpick on the demo menu, whose entries run the other four programs on
# sample files in a scratch copy. Run from the repository (`make run`, after the build)
# or from an installed copy (PREFIX/share/bbstools/demo.sh).
#
# Environment: BBS_BIN (the programs' directory; default build/bin of the repository, or
# the programs on PATH when installed), BBS_DEMO_DIR (the scratch directory; default
# .scratch/demo in the repository, or $TMPDIR/bbstools-demo-$USER when installed).
set -eu

private_bin=
here=$(cd "$(dirname "$0")" && pwd)

if [ -f "$here/../CMakeLists.txt" ] && [ -d "$here/../samples" ]; then
  # The repository: programs and samples in the build tree.
  root=$(cd "$here/.." && pwd)
  bin=${BBS_BIN:-$root/build/bin}
  build=$(dirname "$bin")
  samples=${BBS_SAMPLES:-$build/samples/demo}
  scratch=${BBS_DEMO_DIR:-$root/.scratch/demo}
  hop_bash=$root/areahop/shell/areahop.bash
else
  # Installed: PREFIX/share/bbstools/demo.sh beside PREFIX/share/bbstools/demo.
  prefix=$(cd "$here/../.." && pwd)
  bin=${BBS_BIN:-$prefix/bin}
  # The Debian package keeps its editor apart from /usr/bin/editor (the system's
  # "editor" alternative): the demo puts that directory first.
  if [ -z "${BBS_BIN:-}" ] && [ -x "$prefix/lib/bbstools/bin/editor" ]; then
    private_bin=$prefix/lib/bbstools/bin
  fi
  samples=${BBS_SAMPLES:-$here/demo}
  scratch=${BBS_DEMO_DIR:-${TMPDIR:-/tmp}/bbstools-demo-${USER:-$(id -u)}}
  hop_bash=$here/areahop.bash
fi

plan() {
  cat <<EOF
bbstools demo
  programs:      $bin
  samples:       $samples
  scratch copy:  $scratch (made afresh; the samples themselves are never changed)
  drive map:     DOS_DRIVE_D=$scratch/D  (D:\\FILES\\UTIL is $scratch/D/FILES/UTIL)
  COMSPEC:       unset, so menu commands run with /bin/sh
  menu:          runpick /F:D/FILES/MUSIC/SPACE.XM VC.MNU, shown again after each entry
  entries:       E edit WELCOME.TXT (CP437, CR LF, Ctrl-Z)      D describe modules and drawings
                 F describe the /F: file (describe !.!)         U describe's banner and help
                 T toplist /Ts on D:\\FILES\\UTIL, show FILES.TOP  M toplist @AREAS.LST
                 H hop between areas with the areahop bash function   Q quit
EOF
}

if [ ! -t 0 ] || [ ! -t 1 ]; then
  plan
  echo "Standard input or output is not a terminal: nothing was started."
  exit 0
fi

for prog in editor describe runpick areahop toplist; do
  if [ ! -x "$bin/$prog" ] && [ ! -x "${private_bin:-$bin}/$prog" ]; then
    echo "demo: $bin/$prog is missing; build first (make build)." >&2
    exit 1
  fi
done
if [ ! -f "$samples/VC.MNU" ]; then
  echo "demo: no samples in $samples; build first (make build)." >&2
  exit 1
fi

case $scratch in
  "" | / ) echo "demo: refusing to use '$scratch' as the scratch directory" >&2; exit 1 ;;
esac
# The copy is made afresh, so only an earlier copy (it holds the menu and its helpers)
# or an empty directory is removed: a BBS_DEMO_DIR naming the user's own files is not.
if [ -d "$scratch" ] && [ -n "$(ls -A "$scratch")" ] &&
  { [ ! -f "$scratch/VC.MNU" ] || [ ! -f "$scratch/PAUSE.SH" ] || [ ! -f "$scratch/HOP.RC" ]; }; then
  echo "demo: $scratch holds files that are not an earlier demo copy; choose another" \
    "BBS_DEMO_DIR" >&2
  exit 1
fi
if [ -e "$scratch" ] && [ ! -d "$scratch" ]; then
  echo "demo: $scratch is not a directory" >&2
  exit 1
fi
rm -rf "$scratch"
mkdir -p "$scratch"
cp -R "$samples/." "$scratch/"
scratch=$(cd "$scratch" && pwd)

PATH=${private_bin:+$private_bin:}$bin:$PATH
DOS_DRIVE_D=$scratch/D
BBS_DEMO=$scratch
BBS_AREAHOP_BASH=$hop_bash
export PATH DOS_DRIVE_D BBS_DEMO BBS_AREAHOP_BASH
unset COMSPEC

cd "$scratch"
# Job control runs each menu in its own process group in the terminal's foreground, so
# Ctrl-C in an entry reaches that entry's programs alone, not this script or make, and
# the menu comes back. Ctrl-C in the menu itself ends runpick (255) and the demo.
# Ctrl-Z is ignored: a stopped menu would have no shell to be continued from.
trap '' TSTP
set -m 2>/dev/null || :
while :; do
  rm -f .again
  runpick /F:D/FILES/MUSIC/SPACE.XM VC.MNU || break
  # Every entry but Quit first asks for the menu again; Esc and Quit end here.
  [ -e .again ] || break
done
rm -f .again
echo "The demo files are in $scratch"
