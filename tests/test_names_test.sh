#!/bin/bash
# Every test that CTest runs is named by words: a parameterised case by its name
# generator, never by its printed value (a byte dump) or a bare index, and no name is
# so long that `make test` prints lines far wider than a terminal.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
build=$(cd "$BBS_BIN/.." && pwd)
names=$(cd "$build" && ctest -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p')
if [ -z "$names" ]; then
  die "ctest -N lists no tests in $build"
fi
while IFS= read -r name; do
  case $name in
    *GetParam* | *TypeParam* | *"-byte object"*) fail "a printed value in the name: ${name:0:120}" ;;
  esac
  if [[ $name =~ /[0-9]+$ ]]; then
    fail "a case named by its index (no name generator): $name"
  fi
  if [ "${#name}" -gt 100 ]; then
    fail "a name of ${#name} characters: ${name:0:120}"
  fi
done <<<"$names"
finish "test names: $(wc -l <<<"$names") tests, all named by words"
