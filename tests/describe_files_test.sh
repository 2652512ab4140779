#!/usr/bin/env bash
# describe end to end on real files: the description bytes, the exit codes, nothing on
# standard output, the refusal to overwrite the input, and the help block behind the
# executable.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
bin=${BBS_BIN:?}/describe
src=${BBS_SOURCE:?}
work=$(mktemp -d "${TMPDIR:-/tmp}/describe_e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# No system device is used: the runs read an empty file of their own, and NUL bytes
# come from printf.
: > empty.in
zeros() { printf "%0${1}d" 0 | tr 0 '\000'; }

# expect_file NAME PRINTF-FORMAT: NAME holds exactly those bytes.
expect_file() {
  printf "$2" > expected.bin
  cmp -s "$1" expected.bin || fail "$1: got $(od -c "$1" | head -3)"
}

# run_describe ARGS...: runs it, keeps exit code, stdout and stderr.
run_describe() {
  "$bin" "$@" > out.txt 2> err.txt < empty.in
  code=$?
}

printf 'Funky Beat\0\0\0\0\0\0\0\0\0\0M.K.' > SONG.MOD
run_describe SONG.MOD
[ "$code" = 0 ] || fail "SONG.MOD exit $code"
expect_file FILE_ID.DIZ '[00] MOD: Funky Beat'
[ -s out.txt ] && fail "describing wrote to standard output: $(od -c out.txt | head -2)"
[ -s err.txt ] && fail "describing wrote to standard error: $(cat err.txt)"

printf 'lower case name\0\0\0\0\0' > tune.mod
run_describe tune.mod desc.txt
[ "$code" = 0 ] || fail "tune.mod exit $code"
expect_file desc.txt '[00] MOD: lower case name'

{ printf 'Extended Module: '; printf 'Twenty chars exactly\032'; } > SONG.XM
run_describe song.xm
expect_file FILE_ID.DIZ '[00] XM: Twenty chars exactly'

printf 'Scream\0tail\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\032\020' > SONG.S3M
run_describe SONG.S3M
expect_file FILE_ID.DIZ '[00] S3M: Screamtail'

{ printf 'RIFF'; zeros 38 | tr '\0' 'x'; printf 'Logo\0Firma\0rest'; } > LOGO.CDR
run_describe logo.cdr
expect_file FILE_ID.DIZ '[00] CDR: Logo\r\nFirma'
zeros 50 > BLANK.CDR
run_describe BLANK.CDR
expect_file FILE_ID.DIZ '[00] CDR - neidentifikovany format\r\n'

# A short file: code 100 and the fatal report.
printf 'short' > SHORT.MOD
run_describe SHORT.MOD
[ "$code" = 100 ] || fail "SHORT.MOD exit $code"
grep -q '^Runtime error 100 at .*SHORT.MOD.*\.$' err.txt || fail "short report: $(cat err.txt)"

# A missing input leaves the description file as it was.
printf 'keep' > FILE_ID.DIZ
run_describe GONE.MOD
[ "$code" = 2 ] || fail "GONE.MOD exit $code"
grep -q '^Runtime error 2 at ' err.txt || fail "missing report: $(cat err.txt)"
expect_file FILE_ID.DIZ 'keep'
run_describe SONG.XMZ
[ "$code" = 0 ] || fail "SONG.XMZ exit $code"
expect_file FILE_ID.DIZ 'keep'

# The description file naming the input itself: refused, both files untouched.
cp SONG.MOD before.bin
ln -s SONG.MOD link.mod
for target in SONG.MOD song.mod ./SONG.MOD link.mod; do
  run_describe SONG.MOD "$target"
  [ "$code" = 5 ] || fail "describe SONG.MOD $target exit $code"
  grep -q 'is the file being described' err.txt || fail "no refusal message for $target"
  cmp -s SONG.MOD before.bin || fail "input changed by $target"
done
expect_file FILE_ID.DIZ 'keep'

# Reading byte by byte goes through the buffered record file: a 200 KB first text
# costs a handful of read calls, not one per byte.
if command -v strace > probe.log && strace -o probe.log true 2> probe.log; then
  { printf 'RIFF'; zeros 38; zeros 200000 | tr '\0' 'a'; printf '\0b\0'; } > BIG.CDR
  # (LeakSanitizer cannot run under ptrace; sanitizer builds skip it here.)
  ASAN_OPTIONS=detect_leaks=0 strace -f -e trace=read,pread64,readv -o strace.log \
    "$bin" BIG.CDR BIG.DIZ < empty.in
  reads=$(grep -c 'read' strace.log)
  [ "$reads" -lt 200 ] || fail "BIG.CDR took $reads read calls"
  [ "$(wc -c < BIG.DIZ)" = 200013 ] || fail "BIG.DIZ is $(wc -c < BIG.DIZ) bytes"
fi

# The executable ends with the shipped help block.
tail -c 412 "$bin" | cmp -s - "$src/describe/help.txt" || fail "help block not behind the executable"

finish "describe files: all passed"
