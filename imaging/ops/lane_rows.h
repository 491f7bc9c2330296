#pragma once
// Whole rows for the memory images' software drawing, whose pixels are 32-bit ARGB words: the
// fill, and the untinted alpha draws with the lane rule those images blend by, onto an opaque row
// and onto a row of any alpha.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/vector_isa.h"

namespace quern::g {

// The store loop of the 2- and 4-byte fills: a 16-byte pattern of whole pixels, then the pixels
// left over one by one. Stores alone bound the fill.
template <int Size>
inline void fill_row_words(std::uint8_t* p, std::size_t n, std::uint32_t value) {
  std::size_t bytes = n * Size;
#if defined(__SSE2__)
  const __m128i pattern = Size == 4 ? _mm_set1_epi32(static_cast<int>(value))
                                    : _mm_set1_epi16(static_cast<short>(value));
  // Pixels one by one up to a 16-byte boundary, when whole pixels reach one.
  if (reinterpret_cast<std::uintptr_t>(p) % Size == 0)
    for (; bytes >= Size && reinterpret_cast<std::uintptr_t>(p) % 16 != 0; bytes -= Size, p += Size)
      std::memcpy(p, &value, Size);
  for (; bytes >= 64; bytes -= 64, p += 64) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), pattern);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), pattern);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), pattern);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 48), pattern);
  }
  for (; bytes >= 16; bytes -= 16, p += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), pattern);
#endif
  for (; bytes >= Size; bytes -= Size, p += Size) std::memcpy(p, &value, Size);
}

// n copies of value.
void fill_row_32(std::uint32_t* dst, std::size_t n, std::uint32_t value);

// Each source pixel of alpha a over its destination pixel: a = 0 leaves it, a = 255 copies the
// source, anything between writes alpha 255 and colours weighted a/256 and (256 - a)/256 as the
// lane arithmetic gives them: red and green as one truncated sum (d (256 - a) + s a) >> 8, blue
// as two truncated terms (d (256 - a) >> 8) + (s a >> 8). The rows must not overlap.
void draw_row_lanes_onto_opaque(std::uint32_t* dst, const std::uint32_t* src, int n,
                                platform::VectorIsa isa = platform::best_vector_isa());

// The rule for one pixel.
constexpr std::uint32_t draw_lanes_onto_opaque(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  const std::uint32_t na = 256 - a;
  const std::uint32_t rb = (((d & 0x00FF00FFu) * na >> 8) + ((s & 0x00FF00FFu) * a >> 8)) & 0x00FF00FFu;
  const std::uint32_t g = (((d & 0x0000FF00u) * na >> 8) + ((s & 0x0000FF00u) * a >> 8)) & 0x0000FF00u;
  return 0xFF000000u | rb | g;
}

// Each source pixel of alpha a over its destination pixel of alpha da, straight alpha: a = 0
// leaves it; otherwise the alpha becomes n = da + (255 - da) a / 255 and the colours weigh
// w = 255 a / n and 256 - w (both divisions truncated) with the lane arithmetic above. The rows
// must not overlap.
void draw_row_lanes_straight(std::uint32_t* dst, const std::uint32_t* src, int n,
                             platform::VectorIsa isa = platform::best_vector_isa());

// The rule for one pixel.
constexpr std::uint32_t draw_lanes_straight(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t a = s >> 24;
  if (a == 0) return d;
  const std::uint32_t da = d >> 24;
  const std::uint32_t alpha = da + (255 - da) * a / 255;
  const std::uint32_t w = a * 255 / alpha, nw = 256 - w;
  const std::uint32_t rb = (((d & 0x00FF00FFu) * nw >> 8) + ((s & 0x00FF00FFu) * w >> 8)) & 0x00FF00FFu;
  const std::uint32_t g = (((d & 0x0000FF00u) * nw >> 8) + ((s & 0x0000FF00u) * w >> 8)) & 0x0000FF00u;
  return alpha << 24 | rb | g;
}

}  // namespace quern::g
