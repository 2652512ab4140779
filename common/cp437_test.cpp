#include "cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace dos {
namespace {

// The whole table, one row of 16 characters per line, as UTF-8. 0x00 shows as a
// blank and 0xFF as a no-break space.
const char* const kTable[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno",  "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  "áíóúñÑªº¿⌐¬½¼¡«»",  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  "αßΓπΣσµτΦΘΩδ∞φε∩",  "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

std::u32string decode_utf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

TEST(Cp437, AllGlyphsPinned) {
  for (int row = 0; row < 16; ++row) {
    std::u32string expected = decode_utf8(kTable[row]);
    ASSERT_EQ(expected.size(), 16u) << "row " << row;
    for (int col = 0; col < 16; ++col) {
      int ch = row * 16 + col;
      EXPECT_EQ(cp437_glyph(static_cast<std::uint8_t>(ch)), expected[col]) << "character " << ch;
    }
  }
}

TEST(Cp437, ReverseLookupFindsEveryPrintableCharacter) {
  for (int ch = 0x20; ch < 0x100; ++ch) {
    auto back = cp437_from_unicode(cp437_glyph(static_cast<std::uint8_t>(ch)));
    ASSERT_TRUE(back.has_value()) << ch;
    EXPECT_EQ(*back, ch);
  }
  EXPECT_FALSE(cp437_from_unicode(U'\u20AC').has_value());  // the euro sign is not in it
  EXPECT_FALSE(cp437_from_unicode(U'\u263A').has_value());  // control-range glyphs are not typed
}

TEST(Cp437, TextToUtf8ConvertsTheUpperHalfOnly) {
  EXPECT_EQ(cp437_text_to_utf8("\xf0\xf0 [ToP] \xcd\xb0 caf\x82\r\n"),
            "\u2261\u2261 [ToP] \u2550\u2591 caf\u00e9\r\n");
  EXPECT_EQ(cp437_text_to_utf8("plain\ttext\x1a"), "plain\ttext\x1a");
}

}  // namespace
}  // namespace dos
