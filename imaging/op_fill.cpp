/*
 * Fills a rectangle with one pixel value through two dispatches on the same destination. The first
 * visit reaches UOpFillStd, which passes a UOpFillStdImplementation back to the image; the second
 * visit picks the number of bytes per pixel and runs fill_pixels. The value is written as given,
 * so it must already be in the image's format.
 */
#include "q/g/op_fill.h"

#include "q/g/image.h"
#include "q/g/pixel_types.h"

namespace quern::g {

namespace {

// Stores the low Size bytes of value into every pixel of rect, little-endian, row by row.
template <int Size>
void fill_pixels(Image* image, const Rect* rect, std::uint32_t value) {
  Image::Lock lock(*image, rect, Image::read_write);
  if (!lock.bits) return;
  std::uint8_t bytes[Size];
  // With Size 3, 0x302010 becomes the bytes 0x10, 0x20, 0x30; higher bits are dropped. Writing
  // single bytes keeps this order on any host.
  for (int i = 0; i < Size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  // Taken from the lock, whose rectangle is filled in even when rect is null.
  const int w = lock.rect.width();
  const int h = lock.rect.height();
  std::uint8_t* row = lock.bits;
  for (int y = 0; y < h; ++y, row += lock.pitch) {
    std::uint8_t* p = row;
    for (int x = 0; x < w; ++x, p += Size)
      for (int i = 0; i < Size; ++i) p[i] = bytes[i];
  }
}

// The fill for one destination format, dispatched on the destination again: the entry the image
// picks selects the store size.
template <class F>
struct UOpFillStdImplementation : UOpFillStd {
  // The visits below must all be overridden, since an inherited one would call fill_as again
  // without end.
  explicit UOpFillStdImplementation(const UOpFillStd& op) : UOpFillStd(op) {}

  void visit_rgbx4444() override { fill_pixels<2>(image, rect, colour); }
  void visit_rgba4444() override { fill_pixels<2>(image, rect, colour); }
  void visit_rgbx5551() override { fill_pixels<2>(image, rect, colour); }
  void visit_rgba5551() override { fill_pixels<2>(image, rect, colour); }
  void visit_rgb565() override { fill_pixels<2>(image, rect, colour); }
  void visit_rgb888() override { fill_pixels<3>(image, rect, colour); }
  void visit_rgba8888() override { fill_pixels<4>(image, rect, colour); }
  void visit_rgbx8888() override { fill_pixels<4>(image, rect, colour); }
};

template <class F>
void fill_as(const UOpFillStd& op) {
  UOpFillStdImplementation<F> impl(op);
  // Clipping a second time changes nothing, because the rectangle already lies inside the same
  // clip.
  op.image->apply(impl);
}

}  // namespace

void UOpFillStd::visit_rgbx4444() { fill_as<Rgbx4444>(*this); }
void UOpFillStd::visit_rgba4444() { fill_as<Rgba4444>(*this); }
void UOpFillStd::visit_rgbx5551() { fill_as<Rgbx5551>(*this); }
void UOpFillStd::visit_rgba5551() { fill_as<Rgba5551>(*this); }
void UOpFillStd::visit_rgb565() { fill_as<Rgb565>(*this); }
void UOpFillStd::visit_rgb888() { fill_as<Rgb888>(*this); }
void UOpFillStd::visit_rgba8888() { fill_as<Rgba8888>(*this); }
void UOpFillStd::visit_rgbx8888() { fill_as<Rgbx8888>(*this); }

}  // namespace quern::g
