#!/bin/bash
# Every test that CTest runs is named by words: a parameterised case by its name
# generator, never by its printed value (a byte dump) or a bare index, and no name is
# so long that `make test` prints lines far wider than a terminal.
set -u
build=$(cd "$BBS_BIN/.." && pwd)
names=$(cd "$build" && ctest -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p')
if [ -z "$names" ]; then
  echo "FAIL: ctest -N lists no tests in $build"
  exit 1
fi
fails=0
while IFS= read -r name; do
  case $name in
    *GetParam* | *TypeParam* | *"-byte object"*) echo "FAIL: a printed value in the name: ${name:0:120}"
      fails=$((fails + 1)) ;;
  esac
  if [[ $name =~ /[0-9]+$ ]]; then
    echo "FAIL: a case named by its index (no name generator): $name"
    fails=$((fails + 1))
  fi
  if [ "${#name}" -gt 100 ]; then
    echo "FAIL: a name of ${#name} characters: ${name:0:120}"
    fails=$((fails + 1))
  fi
done <<<"$names"
[ "$fails" = 0 ] || exit 1
echo "test names: $(wc -l <<<"$names") tests, all named by words"
