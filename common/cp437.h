// Code page 437 as Unicode: the glyph each of the 256 screen characters shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

// The glyph of screen character `ch` (0x00 and 0xFF show as blanks of their kind).
char32_t cp437_glyph(std::uint8_t ch);

// The screen character showing `glyph`, if any: the reverse of cp437_glyph for the
// printable range (a typed "é" is character 0x82). ASCII maps to itself.
std::optional<std::uint8_t> cp437_from_unicode(char32_t glyph);

// Line text for a UTF-8 terminal: each byte from 0x80 up as the UTF-8 of its glyph;
// ASCII, and the control bytes that shape the lines (CR, LF, tab), unchanged.
std::string cp437_text_to_utf8(std::string_view bytes);

}  // namespace dos
