#!/bin/bash
# The terminal console's output in a real terminal (tmux): all 256 glyphs, the
# colours (16 colours and the bold fallback), the alternate screen left at exit, the
# normal-screen mode, the 80x24 view and a too small terminal.
. "${BBS_SOURCE:-$(dirname "$0")/..}/tests/tmux_lib.sh"
tmx_require || exit 0
demo="${BBS_BIN:-$(dirname "$0")/../build/bin}/console_demo"
export LANG=C.UTF-8

glyph_rows=(
  ' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼' '►◄↕‼¶§▬↨↑↓→←∟↔▲▼' ' !"#$%&'"'"'()*+,-./' '0123456789:;<=>?'
  '@ABCDEFGHIJKLMNO' 'PQRSTUVWXYZ[\]^_' '`abcdefghijklmno' 'pqrstuvwxyz{|}~⌂'
  'ÇüéâäàåçêëèïîìÄÅ' 'ÉæÆôöòûùÿÖÜ¢£¥₧ƒ' 'áíóúñÑªº¿⌐¬½¼¡«»' '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐'
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧' '╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' 'αßΓπΣσµτΦΘΩδ∞φε∩' '≡±≥≤⌠⌡÷≈°∙·√ⁿ²■'
)

# --- 80x25: glyphs, colours, alternate screen ----------------------------------
tmx_start g 80 25 "echo BEFORE-RUN; $demo glyphs"
tmx_wait_screen g console_demo READY 10 || fail "glyphs: demo did not start"
tmx_alternate_on g || fail "glyphs: not on the alternate screen"
pane=$(tmx_capture g)
for i in "${!glyph_rows[@]}"; do
  line=$(sed -n "$((i + 1))p" <<<"$pane")
  # Row 16 ends with a no-break space; compare the first 15 glyphs there.
  if [ "$i" = 15 ]; then line=${line:0:15}; fi
  [ "$line" = "${glyph_rows[$i]}" ] || fail "glyph row $i: '$line' != '${glyph_rows[$i]}'"
done
[ "$(sed -n 25p <<<"$pane")" = "BOTTOM ROW 25" ] || fail "row 25 not at the bottom"
esc=$(tmx_capture_esc g)
row18=$(sed -n 18p <<<"$esc")
row19=$(sed -n 19p <<<"$esc")
# DOS blue (1) is the terminal's blue (4): foreground 0..15 on blue.
for want in $'\e[44mA' $'\e[34mB' $'\e[36mD' $'\e[31mE' $'\e[33mG' $'\e[90mI' $'\e[94mJ' $'\e[93mO' $'\e[97mP'; do
  grep -qF -- "$want" <<<"$row18" || fail "colour $(printf %q "$want") missing in row 18: $(printf %q "$row18")"
done
for want in $'\e[42m2' $'\e[46m3' $'\e[41m4' $'\e[43m6' $'\e[47m7' $'\e[5m'; do
  grep -qF -- "$want" <<<"$row19" || fail "colour $(printf %q "$want") missing in row 19: $(printf %q "$row19")"
done
tmx_send g x
tmx_wait_idle g 10 || fail "glyphs: the program did not end"
alternate_off() { ! tmx_alternate_on "$1"; }
wait_until 10 alternate_off g || fail "glyphs: alternate screen still on after exit"
after=$(tmx_capture g)
grep -q BEFORE-RUN <<<"$after" || fail "the shell's screen was not given back"
grep -q READY <<<"$after" && fail "the program's screen is left on the normal screen"
[ "$(tmx_run_status g)" = 0 ] || fail "glyphs: exit status"
tmx_kill g

# --- 8 colours: bright foregrounds become bold ------------------------------------
TMX_TERM=screen tmx_start b 80 25 "$demo glyphs"
tmx_wait_screen b console_demo READY 10 || fail "screen: demo did not start"
row18=$(tmx_capture_esc b | sed -n 18p)
grep -qF -- $'\e[1m' <<<"$row18" || fail "TERM=screen: no bold for bright colours: $(printf %q "$row18")"
grep -qF -- '[9' <<<"$row18" && fail "TERM=screen: bright colours sent to an 8-colour terminal"
tmx_send b x
tmx_kill b

# --- normal screen: what the program leaves stays ---------------------------------
tmx_start n 80 25 "$demo glyphs --normal"
tmx_wait_screen n console_demo READY 10 || fail "normal: demo did not start"
tmx_alternate_on n && fail "normal: the alternate screen was used"
tmx_send n x
[ "$(tmx_run_status n)" = 0 ] || fail "normal: exit status"
after=$(tmx_capture n)
grep -qF '►◄↕‼¶§▬↨↑↓→←∟↔▲▼' <<<"$after" || fail "normal: the glyphs did not stay"
grep -q READY <<<"$after" || fail "normal: the screen was cleared at exit"
tmx_kill n

# --- 80x24: rows 2 to 25 ----------------------------------------------------------
tmx_start s 80 24 "$demo glyphs"
tmx_wait_screen s console_demo READY 10 || fail "80x24: demo did not start"
pane=$(tmx_capture s)
[ "$(sed -n 1p <<<"$pane")" = "${glyph_rows[1]}" ] || fail "80x24: first line is not row 2"
[ "$(sed -n 24p <<<"$pane")" = "BOTTOM ROW 25" ] || fail "80x24: last line is not row 25"
# --- too small, then resized: a message, then the screen again --------------------
tmx resize-window -t s -x 60 -y 20
tmx_wait_for s "Please make the terminal at least 80x24" 5 || fail "small: no message"
tmx resize-window -t s -x 80 -y 25
tmx_wait_for s "${glyph_rows[0]:1}" 5 || fail "resize: no repaint"
[ "$(tmx_capture s | sed -n 25p)" = "BOTTOM ROW 25" ] || fail "resize: row 25 not at the bottom"
tmx_send s x
tmx_kill s

# --- too small on the normal screen: what the program leaves is not lost ----------
tmx_start p 70 20 "$demo print --normal; echo \"EXIT=\$?\""
tmx_wait_for p "EXIT=0" 10 || fail "small normal: demo did not end"
pane=$(tmx_capture p)
grep -q "Please make the terminal" <<<"$pane" && fail "small normal: the resize message stayed"
grep -qx "PRINTED LINE 1" <<<"$pane" || fail "small normal: the first line is lost: $pane"
grep -qx "╔═╗ glyphs ☺♥" <<<"$pane" || fail "small normal: the glyph line is lost: $pane"
grep -q "^NO LINE END" <<<"$pane" || fail "small normal: the unended line is lost: $pane"
tmx_kill p

# --- on /dev/tty: standard output stays the program's ------------------------------
tmx_start t 80 25 "out=\$($demo chooser 3 --tty); echo \"GOT=\$out\""
tmx_wait_screen t console_demo "Item 3" 10 || fail "tty: the chooser was not drawn on the terminal"
tmx_send t Down Enter
tmx_wait_for t "GOT=CHOSEN 2" 5 || fail "tty: standard output did not get the result"
tmx_kill t

# --- cursor shapes through the terminal's cursor-style capability -----------------
work=$(mktemp -d)
for shape in underline:4 block:2; do
  tmx_start c 80 25 ""
  tmx pipe-pane -t c -o "cat > $work/${shape%%:*}.out"
  tmx_send c -l "$demo keys --${shape%%:*}"
  tmx_send c Enter
  tmx_wait_screen c console_demo READY 10 || fail "cursor: demo did not start"
  tmx_send c C-q
  tmx_wait_idle c 10
  # The pipe has passed on the program's last bytes once the shell's prompt is behind
  # them.
  prompt_piped() { tail -c 200 "$1" | grep -qF '$ '; }
  wait_until 10 prompt_piped "$work/${shape%%:*}.out" || fail "cursor: the prompt after the program was not piped"
  tmx pipe-pane -t c
  grep -qF $'\e['"${shape##*:}"' q' "$work/${shape%%:*}.out" || fail "cursor: no ${shape%%:*} style sent"
  # The terminal's own style back at exit (tmux's Se), after the last style set.
  tail -c 200 "$work/${shape%%:*}.out" | grep -qF $'\e[2 q' || fail "cursor: style not reset at exit"
  [ "$(tmx display-message -p -t c '#{cursor_flag}')" = 1 ] || fail "cursor: hidden after exit"
  tmx_kill c
done
rm -rf "$work"

finish "ok: console screen"
