/*
 * Runs the decoder on byte strings as terminals send them and compares the DOS codes that come
 * out. One table goes through decode, which adds the closing pause; another test feeds single
 * bytes to see when a key appears and when bytes are held. The curses mapping has its own table,
 * and 2000 generated rounds check the range of the codes and the return to plain text.
 */
#include "key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include "console.h"

namespace dos {
namespace {

// An extended key as the decoder reports it: ext(45) is Alt-X, kept apart from character 45, "-".
constexpr int ext(int scan) {
  return kExtendedKey + scan;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

// Since decode ends with a pause, a prefix of a sequence can be tested too: Esc O alone comes out
// as Alt-O (24), while Esc O A is the up arrow (72).
TEST(KeyDecoder, SequencesTable) {
  // Some strings are split after \x1b because a hex escape takes in every hex digit that follows:
  // "\x1b1" in one piece would be a single, too large escape instead of Esc and "1".
  const Case cases[] = {
      {"plain text", "ab1", {'a', 'b', '1'}},
      {"DEL is Backspace", "\x7f", {8}},
      {"^H is Backspace", "\x08", {8}},
      {"Ctrl-S and Ctrl-Q arrive", "\x13\x11", {19, 17}},
      {"Enter", "\r", {13}},
      {"lone Esc", "\x1b", {27}},
      {"Esc Esc", "\x1b\x1b", {27, 27}},
      {"Alt-X", "\x1bx", {ext(45)}},
      {"Alt-x upper", "\x1bX", {ext(45)}},
      {"Alt-Q Alt-M Alt-A",
       "\x1bq\x1bm\x1b"
       "a",
       {ext(16), ext(50), ext(30)}},
      {"Alt-1 Alt-0 Alt-= ",
       "\x1b"
       "1\x1b"
       "0\x1b=",
       {ext(120), ext(129), ext(131)}},
      {"Alt-O alone", "\x1bO", {ext(24)}},
      {"Esc then a key without Alt code", "\x1b;", {27, ';'}},
      {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {ext(72), ext(80), ext(77), ext(75)}},
      {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {ext(72), ext(80), ext(77), ext(75)}},
      {"Home End xterm", "\x1b[H\x1b[F", {ext(71), ext(79)}},
      {"Home End SS3", "\x1bOH\x1bOF", {ext(71), ext(79)}},
      {"Home End vt", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {ext(71), ext(79), ext(71), ext(79)}},
      {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {ext(82), ext(83), ext(73), ext(81)}},
      {"Ctrl-PgUp Ctrl-PgDn", "\x1b[5;5~\x1b[6;5~", {ext(132), ext(118)}},
      {"Shift-PgUp is PgUp", "\x1b[5;2~", {ext(73)}},
      {"Ctrl-arrows Ctrl-Home/End",
       "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F",
       {ext(115), ext(116), ext(119), ext(117)}},
      {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},
      {"F1-F4 vt", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {ext(59), ext(60), ext(61), ext(62)}},
      {"F5-F10",
       "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {ext(63), ext(64), ext(65), ext(66), ext(67), ext(68)}},
      {"Linux console F1 F5", "\x1b[[A\x1b[[E", {ext(59), ext(63)}},
      {"unknown sequence dropped, text goes on", "\x1b[99~z\x1b[?1;2cy", {'z', 'y'}},
      {"CP437 byte passes", "\x82", {0x82}},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyDecoder::decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, HoldsEscUntilItsWaitEnds) {
  KeyDecoder decoder;
  std::vector<int> out;
  decoder.feed(27, out);
  EXPECT_TRUE(decoder.pending());
  EXPECT_TRUE(out.empty());
  // After "[" and "5" the sequence may still become PgUp or Ctrl-PgUp, so no key may come out
  // before the "~".
  decoder.feed('[', out);
  decoder.feed('5', out);
  EXPECT_TRUE(out.empty());
  decoder.feed('~', out);
  EXPECT_EQ(out, std::vector<int>{ext(73)});
  EXPECT_FALSE(decoder.pending());
  // The list is not cleared, so the last check also shows that expire appends its 27 behind the
  // key already there.
  decoder.feed(27, out);
  decoder.expire(out);
  EXPECT_EQ(out, (std::vector<int>{ext(73), 27}));
}

// The function keys with a code follow 58 + n, so F1 is 59 and F10 is 68; F11 and the mouse must
// give -1.
TEST(KeyDecoder, CursesKeysTable) {
  // Shift with a cursor or page key (KEY_SR ... KEY_SDC) is that key, as in the byte table.
  const std::pair<int, int> cases[] = {
      {KEY_UP, ext(72)},        {KEY_DOWN, ext(80)},   {KEY_LEFT, ext(75)},  {KEY_RIGHT, ext(77)},
      {KEY_HOME, ext(71)},      {KEY_END, ext(79)},    {KEY_PPAGE, ext(73)}, {KEY_NPAGE, ext(81)},
      {KEY_IC, ext(82)},        {KEY_DC, ext(83)},     {KEY_F(1), ext(59)},  {KEY_F(2), ext(60)},
      {KEY_F(6), ext(64)},      {KEY_F(10), ext(68)},  {KEY_BACKSPACE, 8},   {KEY_ENTER, 13},
      {KEY_F(11), -1},          {KEY_MOUSE, -1},       {KEY_SR, ext(72)},    {KEY_SF, ext(80)},
      {KEY_SLEFT, ext(75)},     {KEY_SRIGHT, ext(77)}, {KEY_SHOME, ext(71)}, {KEY_SEND, ext(79)},
      {KEY_SPREVIOUS, ext(73)}, {KEY_SNEXT, ext(81)},  {KEY_SIC, ext(82)},   {KEY_SDC, ext(83)},
  };
  for (auto [curses_key, dos_key] : cases)
    EXPECT_EQ(key_from_curses(curses_key), dos_key) << curses_key;
}

}  // namespace
}  // namespace dos

namespace dos {
namespace {

// A deterministic generated corpus: random bytes rich in Esc, "[", "O", digits and
// ";" must give only valid codes, and text after any garbage must come through.
TEST(KeyDecoder, GeneratedCorpusGivesOnlyValidCodes) {
  // Esc and "[" stand here twice, so each is drawn about twice as often as another byte. There is
  // no zero byte, so a 0 in the output can only be an error.
  const std::string alphabet = "\x1b\x1b[O0123456789;~ABCDFHPQRS[x\x7f\x08\r\x80\xff";
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The upper 16 bits are used because the low bits of such a generator repeat after short
    // periods.
    return seed >> 16;
  };
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    int length = 1 + next() % 24;
    for (int i = 0; i < length; ++i) bytes.push_back(alphabet[next() % alphabet.size()]);
    KeyDecoder decoder;
    std::vector<int> out;
    for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c), out);
    decoder.expire(out);
    EXPECT_FALSE(decoder.pending());
    for (int key : out) {
      bool character = key >= 1 && key <= 255;
      // kExtendedKey itself is refused, as it would mean scan code 0.
      bool extended = key > kExtendedKey && key <= kExtendedKey + 255;
      EXPECT_TRUE(character || extended) << key;
    }
    // After the pause, plain text is plain text again.
    out.clear();
    // The same decoder goes on: were an Esc still held, the "o" would be taken as part of its
    // sequence and not as a letter.
    for (char c : std::string("ok")) decoder.feed(static_cast<std::uint8_t>(c), out);
    EXPECT_EQ(out, (std::vector<int>{'o', 'k'}));
  }
}

}  // namespace
}  // namespace dos
