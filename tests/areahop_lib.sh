# Shared by areahop's end-to-end scripts: sourced, not run.

# record NAME DIR: one 266-byte FILECFG.PRO record on standard output, the name at 0,
# the directory at 160, zero bytes elsewhere.
record() {
  local name=$1 dir=$2
  printf '%s' "$name"
  head -c $((80 - ${#name})) /dev/zero
  head -c 80 /dev/zero
  printf '%s' "$dir"
  head -c $((80 - ${#dir})) /dev/zero
  head -c 26 /dev/zero
}
