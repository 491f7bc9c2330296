#pragma once
// The format descriptor every image carries: a format code and, for palettised images, the
// palette, either borrowed (the three-argument constructor) or owned (after a copy).
#include <cstdint>

namespace quern::g {

class Palette;

class PelFmt {
 public:
  PelFmt() = default;
  explicit PelFmt(int code) : code_(code) {}
  // Borrows the palette: it must outlive the descriptor.
  PelFmt(int code, Palette* palette) : code_(code), palette_(palette) {}
  // A copy owns a deep copy of the other's palette.
  PelFmt(const PelFmt& other) { *this = other; }
  PelFmt& operator=(const PelFmt& other);
  virtual ~PelFmt();

  int code() const { return code_; }
  Palette* palette() const { return palette_; }
  bool owns_palette() const { return owns_palette_ != 0; }

  // value is a packed pixel of this format (an index when there is a palette).
  std::uint32_t convert_color(std::uint32_t value, int dst_code) const;
  // The inverse: *value read as an Rgba8888 pixel (a palette takes the nearest entry to its
  // bytes B, G, R). Codes outside 1-8 without a palette give 0.
  std::uint32_t from_rgba(const std::uint32_t* value) const;

 private:
  void drop_palette_();

  int code_ = 0;
  Palette* palette_ = nullptr;
  int owns_palette_ = 0;
};

}  // namespace quern::g
