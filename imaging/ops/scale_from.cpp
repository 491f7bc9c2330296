#include <cstring>
#include <stdexcept>

#include "q/g/image.h"
#include "q/g/image_row.h"
#include "q/g/palette.h"
#include "q/g/pixel_format.h"
#include "q/g/resample.h"

namespace quern::g {

namespace {

// The fill only takes the colour formats; an 8-bit target gets the key's low byte directly, and
// a channel-less one keeps the zeros it was created with.
void fill_with_key(Image& image, std::uint32_t key) {
  if (is_colour_format(image.format().code()) && !image.format().palette()) {
    image.fill(key, nullptr);
    return;
  }
  if (image.format().code() != format_8bit && !image.format().palette()) return;
  Image::Lock lock(image, nullptr, Image::write);
  if (!lock.bits) return;
  for (int y = 0; y < lock.rect.height(); ++y)
    std::memset(lock.bits + static_cast<std::ptrdiff_t>(y) * lock.pitch, static_cast<std::uint8_t>(key),
                static_cast<std::size_t>(lock.rect.width()));
}

// target becomes source at the same size: first filled with the key, so that the pixels a keyed
// copy skips hold the key, and given the same key.
void copy_keeping_key(Image& target, Image& source) {
  target.create(source.width(), source.height(), source.format());
  if (source.has_color_key()) {
    fill_with_key(target, source.color_key());
    target.set_color_key(source.color_key());
  }
  target.copy(0, 0, &source, nullptr);
}

}  // namespace

void Image::scale_from(Image& source, int width, int height, int mode) {
  if (!resample_extent_fits(width) || !resample_extent_fits(height))
    throw std::invalid_argument("scaled size must lie in 1..32767");
  if (source.width() == width && source.height() == height) {
    if (&source != this) copy_keeping_key(*this, source);
    return;
  }
  if (!resample_extent_fits(source.width()) || !resample_extent_fits(source.height()))
    throw std::invalid_argument("scaled source size must lie in 1..32767");
  ImageRow temporary;
  Image* from = &source;
  if (&source == this) {
    copy_keeping_key(temporary, source);
    from = &temporary;
  }
  create(width, height, from->format());
  Lock target(*this, nullptr, write_discard);
  Lock pixels(*from, nullptr, read_only);
  const int code = format().code();
  if (from->has_color_key())
    resample_keyed(width, height, mode, target, pixels, from->color_key(), code, *from);
  else
    resample_plain(width, height, mode, target, pixels, from->color_key(), code, *from);
  target.unlock();
  pixels.unlock();
}

}  // namespace quern::g
