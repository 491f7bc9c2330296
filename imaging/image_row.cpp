#include "q/g/image_row.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "q/g/pixel_format.h"

namespace quern::g {

ImageRow::~ImageRow() = default;

std::unique_ptr<Image> ImageRow::clone() const {
  auto copy = std::make_unique<ImageRow>();
  copy->create(width(), height(), format());
  // Byte for byte: a keyed format copy would leave the key pixels out of the clone.
  if (pixels_) std::memcpy(copy->pixels_.get(), pixels_.get(), static_cast<std::size_t>(pitch_) * height());
  return copy;
}

namespace {

constexpr std::align_val_t pixel_alignment{64};

}  // namespace

void ImageRow::AlignedFree::operator()(std::uint8_t* p) const { ::operator delete[](p, pixel_alignment); }

void ImageRow::allocate_pixels() {
  pitch_ = bytes_per_pixel(format().code()) * width();
  const std::size_t size = static_cast<std::size_t>(pitch_) * height();
  pixels_.reset(static_cast<std::uint8_t*>(::operator new[](size, pixel_alignment)));
  std::memset(pixels_.get(), 0, size);
}

void ImageRow::free_pixels() {
  pixels_.reset();
  drop_color_key_();
}

void ImageRow::lock_(Lock& lock, const Rect* r, int mode) {
  const Rect whole = rect();
  lock.image = this;
  lock.rect = r ? *r : whole;
  lock.mode = mode;
  lock.pitch = pitch_;
  if (!pixels_) {
    lock.bits = nullptr;
    return;
  }
  Rect at = lock.rect;
  if (at.has_area()) {
    if (at.left < 0 || at.top < 0 || at.right > whole.right || at.bottom > whole.bottom)
      throw std::out_of_range("lock rectangle outside the image");
  } else {
    // No pixel is reached through an empty lock; keep its address inside the buffer all the same.
    at.left = std::clamp(at.left, 0, whole.right);
    at.top = std::clamp(at.top, 0, whole.bottom);
  }
  lock.bits = pixels_.get() + static_cast<std::size_t>(at.top) * pitch_ +
              static_cast<std::size_t>(at.left) * bytes_per_pixel(format().code());
}

void ImageRow::unlock_(Lock&) {}

}  // namespace quern::g
