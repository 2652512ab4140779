# areahop for bash. Add to ~/.bashrc:
#     source /usr/local/share/bbstools/areahop.bash
# Then `areahop /bbs/FILECFG.PRO [mapfile]` leaves this shell in the directory of the
# area chosen with Enter; Esc leaves it where it was. AREAHOP_PROGRAM names the
# program when it is not `areahop` on the PATH.
areahop() {
  local areahop_cd_file areahop_dir areahop_rc
  areahop_cd_file=$(mktemp "${TMPDIR:-/tmp}/areahop.XXXXXXXX") || return 1
  # Every status is caught, so that a caller under `set -e` still gets the cleanup.
  areahop_rc=0
  AREAHOP_CD_FILE=$areahop_cd_file command "${AREAHOP_PROGRAM:-areahop}" "$@" || areahop_rc=$?
  if [ -s "$areahop_cd_file" ]; then
    # The whole file, then its one line end off: a directory name may hold anything.
    IFS= read -r -d '' areahop_dir <"$areahop_cd_file" || :
    areahop_dir=${areahop_dir%$'\n'}
    if [ -n "$areahop_dir" ]; then
      cd -- "$areahop_dir" || areahop_rc=$?
    fi
  fi
  rm -f -- "$areahop_cd_file"
  return "$areahop_rc"
}
