#!/bin/sh
# Checks that the Debian packages the build and the tests need are installed; installs
# the missing ones with apt-get when run as root, otherwise prints the apt-get line.
set -e
need="cmake g++ make pkg-config googletest libgtest-dev libgmock-dev libncurses-dev tmux"
[ "$1" = "--bench" ] && need="$need libbenchmark-dev gawk vim-nox file"
missing=""
for p in $need; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing
else
  echo "Missing Debian packages. Install them with:"
  echo "  sudo apt-get install -y$missing"
  exit 1
fi
