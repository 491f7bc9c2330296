#include "q/g/op_fill.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/ops/lane_rows.h"
#include "imaging/ops/not_implemented.h"
#include "imaging/ops/second_dispatch.h"
#include "q/g/image.h"
#include "q/g/pixel_types.h"

namespace quern::g {

namespace {

// The store loop of the 2- and 4-byte fills: a 16-byte pattern of whole pixels, then the pixels
// left over one by one. Stores alone bound the fill.
template <int Size>
void fill_row_words(std::uint8_t* p, std::size_t n, std::uint32_t value) {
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

// One row of n pixels of Size bytes each, the value's low bytes in little-endian order.
template <int Size>
void fill_row(std::uint8_t* p, std::size_t n, std::uint32_t value) {
  if constexpr (Size == 3) {
    const std::uint8_t b0 = static_cast<std::uint8_t>(value), b1 = static_cast<std::uint8_t>(value >> 8),
                       b2 = static_cast<std::uint8_t>(value >> 16);
    for (std::size_t i = 0; i < n; ++i, p += 3) {
      p[0] = b0;
      p[1] = b1;
      p[2] = b2;
    }
  } else {
    fill_row_words<Size>(p, n, value);
  }
}

// The low Size bytes of value into every pixel of rect.
template <int Size>
void fill_pixels(Image* image, const Rect* rect, std::uint32_t value) {
  Image::Lock lock(*image, rect, Image::read_write);
  const int w = lock.rect.width();
  const int h = lock.rect.height();
  if (!lock.bits || w <= 0 || h <= 0) return;
  const std::size_t row = static_cast<std::size_t>(w) * Size;
  // A rectangle of whole rows without padding between them is one long row.
  if (lock.pitch >= 0 && static_cast<std::size_t>(lock.pitch) == row) {
    fill_row<Size>(lock.bits, static_cast<std::size_t>(w) * h, value);
    return;
  }
  std::uint8_t* p = lock.bits;
  for (int y = 0; y < h; ++y, p += lock.pitch) fill_row<Size>(p, static_cast<std::size_t>(w), value);
}

}  // namespace

#if defined(PLATFORM_VECTOR_AVX2)
namespace op_fill_x8 {
// 32-byte stores, 128 bytes a round, from a 32-byte boundary.
PLATFORM_AVX2 void fill(std::uint32_t* p, std::size_t n, std::uint32_t value) {
  const __m256i pattern = _mm256_set1_epi32(static_cast<int>(value));
  for (; n > 0 && reinterpret_cast<std::uintptr_t>(p) % 32 != 0; --n) *p++ = value;
  for (; n >= 32; n -= 32, p += 32) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), pattern);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + 8), pattern);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + 16), pattern);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + 24), pattern);
  }
  for (; n >= 8; n -= 8, p += 8) _mm256_store_si256(reinterpret_cast<__m256i*>(p), pattern);
  for (; n > 0; --n) *p++ = value;
}
}  // namespace op_fill_x8
#endif

void fill_row_32(std::uint32_t* dst, std::size_t n, std::uint32_t value) {
#if defined(PLATFORM_VECTOR_AVX2)
  static const bool wide = platform::best_vector_isa() >= platform::VectorIsa::kAvx2;
  if (wide) {
    op_fill_x8::fill(dst, n, value);
    return;
  }
#endif
  fill_row_words<4>(reinterpret_cast<std::uint8_t*>(dst), n, value);
}

// The fill for one destination format, dispatched on the destination again: the entry the image
// picks selects the store size.
template <class F>
struct UOpFillStdImplementation : UOpFillStd {
  explicit UOpFillStdImplementation(const UOpFillStd& op) : UOpFillStd(op) {}

  void visit_indexed() override { not_implemented(); }
  void visit_format12() override { not_implemented(); }
  void visit_format9() override { not_implemented(); }
  void visit_format10() override { not_implemented(); }
  void visit_format11() override { not_implemented(); }
  void visit_rgbx4444() override { fill_pixels<2>(image, rect, colour); }
  void visit_rgba4444() override { fill_pixels<2>(image, rect, colour); }
  void visit_rgbx5551() override { fill_pixels<2>(image, rect, colour); }
  void visit_rgba5551() override { fill_pixels<2>(image, rect, colour); }
  void visit_rgb565() override { fill_pixels<2>(image, rect, colour); }
  void visit_rgb888() override { fill_pixels<3>(image, rect, colour); }
  void visit_rgba8888() override { fill_pixels<4>(image, rect, colour); }
  void visit_rgbx8888() override { fill_pixels<4>(image, rect, colour); }
};

void UOpFillStd::visit_indexed() { not_implemented(); }
void UOpFillStd::visit_format12() { not_implemented(); }
void UOpFillStd::visit_format9() { not_implemented(); }
void UOpFillStd::visit_format10() { not_implemented(); }
void UOpFillStd::visit_format11() { not_implemented(); }
void UOpFillStd::visit_rgbx4444() { again_on_target<UOpFillStdImplementation<Rgbx4444>>(*this); }
void UOpFillStd::visit_rgba4444() { again_on_target<UOpFillStdImplementation<Rgba4444>>(*this); }
void UOpFillStd::visit_rgbx5551() { again_on_target<UOpFillStdImplementation<Rgbx5551>>(*this); }
void UOpFillStd::visit_rgba5551() { again_on_target<UOpFillStdImplementation<Rgba5551>>(*this); }
void UOpFillStd::visit_rgb565() { again_on_target<UOpFillStdImplementation<Rgb565>>(*this); }
void UOpFillStd::visit_rgb888() { again_on_target<UOpFillStdImplementation<Rgb888>>(*this); }
void UOpFillStd::visit_rgba8888() { again_on_target<UOpFillStdImplementation<Rgba8888>>(*this); }
void UOpFillStd::visit_rgbx8888() { again_on_target<UOpFillStdImplementation<Rgbx8888>>(*this); }

}  // namespace quern::g
