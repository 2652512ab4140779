# areahop for fish. Add to ~/.config/fish/config.fish:
#     source /usr/local/share/bbstools/areahop.fish
# Then `areahop /bbs/FILECFG.PRO [mapfile]` leaves this shell in the directory of the
# area chosen with Enter; Esc leaves it where it was. AREAHOP_PROGRAM names the
# program when it is not `areahop` on the PATH.
function areahop --description 'Change to the directory of a chosen BBS file area'
    set -l tmp /tmp
    if set -q TMPDIR; and test -n "$TMPDIR"
        set tmp $TMPDIR
    end
    set -l cd_file (mktemp "$tmp/areahop.XXXXXXXX"); or return 1
    set -l program areahop
    if set -q AREAHOP_PROGRAM; and test -n "$AREAHOP_PROGRAM"
        set program $AREAHOP_PROGRAM
    end
    env AREAHOP_CD_FILE=$cd_file $program $argv
    set -l rc $status
    if test -s $cd_file
        # The whole file, then its one line end off: a directory name may hold anything,
        # line ends at its end too. A command substitution drops trailing line ends
        # unless its text comes through string split0, and printf writes no line end.
        read -l -z dir <$cd_file
        set dir (printf '%.*s' (math (string length -- $dir) - 1) $dir | string split0)
        if test -n "$dir"
            cd -- $dir; or set rc $status
        end
    end
    rm -f -- $cd_file
    return $rc
end
