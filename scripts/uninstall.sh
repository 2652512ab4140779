#!/bin/sh
# Removes what `make install` installed, as listed in the install manifest that CMake
# wrote (build/install_manifest.txt, one installed path a line): each file or link,
# then the empty directories in bbstools' own (PREFIX/share/bbstools,
# PREFIX/share/doc/bbstools, PREFIX/lib/bbstools) and those themselves when left empty.
# Shared directories (PREFIX/bin, PREFIX/share/man/man1) stay.
#
#   sh scripts/uninstall.sh [MANIFEST]
set -eu
manifest=${1:-build/install_manifest.txt}
if [ ! -f "$manifest" ]; then
  echo "uninstall: no $manifest: nothing was installed from this build (make install)" >&2
  exit 1
fi

removed=0
tops=""
while IFS= read -r path || [ -n "$path" ]; do
  [ -n "$path" ] || continue
  if [ -e "$path" ] || [ -L "$path" ]; then
    rm -f -- "$path"
    echo "removed $path"
    removed=$((removed + 1))
  fi
  # The directory of bbstools' own that holds the file: the path up to its first
  # "bbstools" part.
  case $path in
    */bbstools/*)
      top=${path%%/bbstools/*}/bbstools
      case " $tops " in *" $top "*) ;; *) tops="$tops $top" ;; esac ;;
  esac
done <"$manifest"
# Those directories, with what the install made in them (the demo's empty area
# directory among them), wherever they are left empty.
for top in $tops; do
  [ -d "$top" ] && find "$top" -depth -type d -empty -print -exec rmdir {} \; | sed 's|^|removed |; s|$|/|'
done
echo "uninstall: $removed files removed"
