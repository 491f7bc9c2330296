/*
 * Fills a rectangle of an image with one colour value, at 2, 3 or 4 bytes a pixel. The operation
 * is dispatched twice on the same image: the first visit picks the implementation for the format,
 * and again_on_target() copies the operation into it and visits the image again, where the entry
 * reached picks the store size for fill_pixels(). The colour is stored as given, without
 * conversion, so it must already be packed for the destination.
 */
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

// One row of n pixels of Size bytes each, the value's low bytes in little-endian order.
template <int Size>
void fill_row(std::uint8_t* p, std::size_t n, std::uint32_t value) {
  if constexpr (Size == 3) {
    // The value 0x00112233 is stored as 0x33, 0x22, 0x11; its top byte is dropped.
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
  // The size is read from the locked rectangle, so rect itself is not dereferenced here. The
  // lock's scope ends with the function, after the last store.
  Image::Lock lock(*image, rect, Image::read_write);
  const int w = lock.rect.width();
  const int h = lock.rect.height();
  if (!lock.bits || w <= 0 || h <= 0) return;
  // Bytes of pixels in one row: 100 pixels of 3 bytes make 300. With a pitch of 300 the block is
  // filled in one go; with 304 the rows are filled singly, which leaves the 4 bytes between them
  // untouched.
  const std::size_t row = static_cast<std::size_t>(w) * Size;
  // A rectangle of whole rows without padding between them is one long row.
  if (lock.pitch >= 0 && static_cast<std::size_t>(lock.pitch) == row) {
    fill_row<Size>(lock.bits, static_cast<std::size_t>(w) * h, value);
    return;
  }
  std::uint8_t* p = lock.bits;
  // The pitch is added with its sign, so rows that run backwards in memory are filled too.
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
  // Formats with and without alpha share a store, since only the pixel size matters here.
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
