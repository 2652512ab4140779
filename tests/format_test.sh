#!/bin/bash
# Every C++ source and header is as clang-format leaves it (make format mends them).
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
src=$BBS_SOURCE
if ! command -v clang-format >/dev/null 2>&1; then
  echo "SKIP: clang-format is not installed (apt-get install clang-format)"
  exit 0
fi
mapfile -t files < <(find "$src" -path "$src/build*" -prune -o -path "$src/.git" -prune -o -path "$src/.scratch" -prune -o \
  \( -name '*.cpp' -o -name '*.h' \) -type f -print | sort)
[ "${#files[@]}" -gt 0 ] || die "no sources found under $src"
if ! out=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  printf '%s\n' "$out" | head -20
  die "run make format"
fi
echo "format: ${#files[@]} files clean"
