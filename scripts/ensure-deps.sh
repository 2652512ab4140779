#!/bin/sh
# Checks that the Debian packages (looked up with dpkg-query) a step needs are installed;
# installs the missing ones with apt-get when run as root, otherwise prints the apt-get
# line and fails.
#   ensure-deps.sh          the build, the demo and the install: the build packages
#   ensure-deps.sh --test   the build packages and the test packages; it also offers the
#                           packages some tests use where they are installed (the zsh
#                           and fish functions of areahop, the manual pages, lintian on
#                           the Debian package): installed when run as root, otherwise
#                           named, and those tests are skipped
#   ensure-deps.sh --bench  the build packages and the benchmarks' peers
set -e
need="cmake g++ make pkg-config libncurses-dev"
optional=""
case ${1:-} in
  --test)
    need="$need googletest libgtest-dev libgmock-dev tmux"
    optional="zsh fish man-db groff-base lintian" ;;
  --bench) need="$need libbenchmark-dev gawk mawk time vim-nox file strace" ;;
  "") ;;
  *) echo "usage: ensure-deps.sh [--test | --bench]" >&2; exit 2 ;;
esac
if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "ensure-deps: no dpkg-query: this is not Debian (or a derivative). Install by hand:"
  echo "  $need${optional:+ (optional for the tests:$optional)}"
  exit 0
fi

missing_of() {
  out=""
  for p in $1; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || out="$out $p"
  done
  echo "$out"
}
missing=$(missing_of "$need")
extra=$(missing_of "$optional")
[ -z "$missing$extra" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # Short network timeouts: a machine without a mirror fails fast instead of waiting.
  quick="-o Acquire::http::Timeout=20 -o Acquire::https::Timeout=20 -o Acquire::Retries=1"
  apt-get $quick update -qq || true
  if [ -n "$missing" ]; then
    echo "Installing:$missing"
    apt-get install -y -qq --no-install-recommends $missing
  fi
  if [ -n "$extra" ]; then
    echo "Installing for the tests:$extra"
    apt-get $quick install -y -qq --no-install-recommends $extra ||
      echo "Could not install$extra; the tests that need them are skipped."
  fi
  exit 0
fi
if [ -n "$extra" ]; then
  echo "Optional for the tests (skipped without them):"
  echo "  sudo apt-get install -y$extra"
fi
if [ -n "$missing" ]; then
  echo "Missing Debian packages. Install them with:"
  echo "  sudo apt-get install -y$missing"
  exit 1
fi
exit 0
