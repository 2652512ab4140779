#!/bin/sh
# describe-upload.sh UPLOADED-FILE
#
# One step of an upload processor: describes an uploaded tracker module or CorelDRAW
# drawing with describe, in the file's own directory, and prints the FILE_ID.DIZ it
# wrote there (code page 437 bytes; pipe through `iconv -f CP437` to read them on a
# UTF-8 terminal).
#
# Exit status: 0 with the description on standard output; 1 when describe knows no
# description for this kind of file (it writes none, and an older FILE_ID.DIZ in the
# directory is not shown); 64 for a wrong call; otherwise describe's own status, its
# "Runtime error N at PLACE." on standard error (2 the file is missing, 5 the
# directory or FILE_ID.DIZ may not be written, ...).
#
# describe is taken from PATH; set DESCRIBE to use another one.
set -u
if [ "$#" -ne 1 ] || [ -z "$1" ]; then
  echo "usage: describe-upload.sh UPLOADED-FILE" >&2
  exit 64
fi
describe=${DESCRIBE:-describe}
dir=$(dirname -- "$1")
name=$(basename -- "$1")
cd -- "$dir" || exit 3

# describe writes FILE_ID.DIZ anew (a new file renamed over the name), so a new inode
# at the name tells that this run wrote it.
before=$(ls -di FILE_ID.DIZ 2>/dev/null | cut -d' ' -f1)
# "./" keeps a name that begins with "-", "/" or "?" from asking for describe's help.
"$describe" "./$name" </dev/null
status=$?
if [ "$status" -ne 0 ]; then
  echo "describe-upload.sh: describe $1: status $status" >&2
  exit "$status"
fi
after=$(ls -di FILE_ID.DIZ 2>/dev/null | cut -d' ' -f1)
if [ -z "$after" ] || [ "$after" = "$before" ]; then
  echo "describe-upload.sh: no description for $name" >&2
  exit 1
fi
cat FILE_ID.DIZ
echo
