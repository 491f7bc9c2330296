#include "q/g/pel_fmt.h"

#include "q/g/convert_pixel.h"
#include "q/g/palette.h"

namespace quern::g {

PelFmt& PelFmt::operator=(const PelFmt& other) {
  if (&other == this) return *this;
  code_ = other.code_;
  // Copy first, so that a palette shared by both descriptors is read before it goes.
  Palette* copy = other.palette_ ? new Palette(*other.palette_) : nullptr;
  drop_palette_();
  palette_ = copy;
  // Without a palette the flag keeps its value; it has nothing to own then.
  if (copy) owns_palette_ = 1;
  return *this;
}

PelFmt::~PelFmt() { drop_palette_(); }

void PelFmt::drop_palette_() {
  if (owns_palette_ && palette_) delete palette_;
  palette_ = nullptr;
}

std::uint32_t PelFmt::convert_color(std::uint32_t value, int dst_code) const {
  if (palette_) return palette_->convert_entry(value, dst_code);
  return convert_pixel_of(code_, &value, dst_code);
}

std::uint32_t PelFmt::from_rgba(const std::uint32_t* value) const {
  if (palette_) {
    const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(*value), static_cast<std::uint8_t>(*value >> 8),
                                 static_cast<std::uint8_t>(*value >> 16)};
    return palette_->nearest_index(bgr);
  }
  if (!is_colour_format(code_)) return 0;
  return convert_pixel<Rgba8888>(value, code_);
}

}  // namespace quern::g
