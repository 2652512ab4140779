// Where the CRs are in 64 bytes of text, as the bits of one number: the list reader
// finds each line's end by the lowest bit set instead of a search per line, so that a
// list of short lines costs a few instructions a line.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace toplist {

inline constexpr std::uint64_t kCrBitsWidth = 64;

// Bit i set when `text[i]` is a CR, for i from 0 to 63; `text` starts on a 16-byte
// boundary, and all 64 bytes must be readable.
inline std::uint64_t cr_bits(const char* text) {
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  for (int i = 0; i < 4; ++i) {
    const __m128i chunk = _mm_load_si128(reinterpret_cast<const __m128i*>(text + 16 * i));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr)));
    bits |= static_cast<std::uint64_t>(found) << (16 * i);
  }
#else
  for (int i = 0; i < 64; ++i) bits |= static_cast<std::uint64_t>(text[i] == '\r') << i;
#endif
  return bits;
}

}  // namespace toplist
