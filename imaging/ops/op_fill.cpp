#include "q/g/op_fill.h"

#include <cstring>

#include "imaging/ops/not_implemented.h"
#include "q/g/image.h"
#include "q/g/pixel_types.h"

namespace quern::g {

namespace {

// Plain store loops, built a second time for AVX2 machines, whose wider stores the run-time
// picks: the fill is bound by stores alone.
__attribute__((target_clones("avx2", "default"))) void fill_words32(std::uint8_t* p, std::size_t n,
                                                                   std::uint32_t value) {
  for (std::size_t i = 0; i < n; ++i) std::memcpy(p + 4 * i, &value, 4);
}

__attribute__((target_clones("avx2", "default"))) void fill_words16(std::uint8_t* p, std::size_t n,
                                                                   std::uint16_t value) {
  for (std::size_t i = 0; i < n; ++i) std::memcpy(p + 2 * i, &value, 2);
}

// One row of n pixels of Size bytes each, the value's low bytes in little-endian order.
template <int Size>
void fill_row(std::uint8_t* p, std::size_t n, std::uint32_t value) {
  if constexpr (Size == 4) {
    fill_words32(p, n, value);
  } else if constexpr (Size == 2) {
    fill_words16(p, n, static_cast<std::uint16_t>(value));
  } else {
    const std::uint8_t b0 = static_cast<std::uint8_t>(value), b1 = static_cast<std::uint8_t>(value >> 8),
                       b2 = static_cast<std::uint8_t>(value >> 16);
    for (std::size_t i = 0; i < n; ++i, p += 3) {
      p[0] = b0;
      p[1] = b1;
      p[2] = b2;
    }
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

namespace {

template <class F>
void fill_as(const UOpFillStd& op) {
  UOpFillStdImplementation<F> impl(op);
  op.image->visit(impl);
}

}  // namespace

void UOpFillStd::visit_indexed() { not_implemented(); }
void UOpFillStd::visit_format12() { not_implemented(); }
void UOpFillStd::visit_format9() { not_implemented(); }
void UOpFillStd::visit_format10() { not_implemented(); }
void UOpFillStd::visit_format11() { not_implemented(); }
void UOpFillStd::visit_rgbx4444() { fill_as<Rgbx4444>(*this); }
void UOpFillStd::visit_rgba4444() { fill_as<Rgba4444>(*this); }
void UOpFillStd::visit_rgbx5551() { fill_as<Rgbx5551>(*this); }
void UOpFillStd::visit_rgba5551() { fill_as<Rgba5551>(*this); }
void UOpFillStd::visit_rgb565() { fill_as<Rgb565>(*this); }
void UOpFillStd::visit_rgb888() { fill_as<Rgb888>(*this); }
void UOpFillStd::visit_rgba8888() { fill_as<Rgba8888>(*this); }
void UOpFillStd::visit_rgbx8888() { fill_as<Rgbx8888>(*this); }

}  // namespace quern::g
