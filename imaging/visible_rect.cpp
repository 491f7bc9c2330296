/*
 * Finds the smallest rectangle that holds an image's visible pixels. Image::visible_rect locks the
 * pixels for reading, picks a visibility test by format code and hands it to scan, which searches
 * inward from each of the four sides. Visible means different from the colour key or, for
 * format_rgba8888, a fourth byte other than 0.
 */
#include <cstring>

#include "q/g/image.h"
#include "q/g/pixel_format.h"
#include "q/g/pixel_types.h"

namespace quern::g {

namespace {

// Four searches, each stopping at its first visible pixel; one that finds nothing leaves its
// side 0.
template <int Size, class Visible>
Rect scan(const std::uint8_t* bits, int pitch, int w, int h, Visible visible) {
  auto at = [&](int x, int y) { return visible(bits + static_cast<std::ptrdiff_t>(y) * pitch + x * Size); };
  auto column_visible = [&](int x) {
    for (int y = 0; y < h; ++y)
      if (at(x, y)) return true;
    return false;
  };
  auto row_visible = [&](int y) {
    for (int x = 0; x < w; ++x)
      if (at(x, y)) return true;
    return false;
  };
  Rect out{0, 0, 0, 0};
  for (int x = 0; x < w; ++x)
    if (column_visible(x)) {
      out.left = x;
      break;
    }
  for (int x = w - 1; x >= 0; --x)
    if (column_visible(x)) {
      // Right and bottom are exclusive: visible columns 2 to 6 give left 2 and right 7.
      out.right = x + 1;
      break;
    }
  for (int y = 0; y < h; ++y)
    if (row_visible(y)) {
      out.top = y;
      break;
    }
  for (int y = h - 1; y >= 0; --y)
    if (row_visible(y)) {
      out.bottom = y + 1;
      break;
    }
  return out;
}

template <int Size>
std::uint32_t read_le(const std::uint8_t* p) {
  // Assembled byte by byte, so neither alignment nor the host's byte order matters: the bytes 34
  // 12 in memory read as 0x1234.
  std::uint32_t v = 0;
  for (int i = 0; i < Size; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

// Differs from the key in the bits the format compares.
template <class P>
Rect scan_colour(const Image::Lock& lock, int w, int h, std::uint32_t key) {
  return scan<sizeof(P)>(lock.bits, lock.pitch, w, h,
                         [key](const std::uint8_t* p) { return !equals_key(load_pixel<P>(p), key); });
}

// Compares the low Size bytes of the key.
template <int Size>
Rect scan_raw(const Image::Lock& lock, int w, int h, std::uint32_t key) {
  // Four bytes need their own case, because shifting a 32-bit value by 32 is undefined.
  const std::uint32_t mask = Size == 4 ? 0xFFFFFFFFu : (1u << (8 * Size)) - 1u;
  return scan<Size>(lock.bits, lock.pitch, w, h, [=](const std::uint8_t* p) { return read_le<Size>(p) != (key & mask); });
}

}  // namespace

void Image::visible_rect(Rect& out) {
  Lock lock(*this, nullptr, read_only);
  const int w = width();
  const int h = height();
  const std::uint32_t key = color_key();
  // The range test relies on the codes from format_rgb888 to format_two_byte lying together. For a
  // code outside that range out keeps the caller's value, as it does in the switch's default.
  if (!lock.bits) {
    // Nothing to scan: no pixel is visible.
    if (format().code() >= format_rgb888 && format().code() <= format_two_byte) out = Rect{0, 0, 0, 0};
    return;
  }
  switch (format().code()) {
    case format_rgb888: out = scan_colour<Rgb888>(lock, w, h, key); break;
    case format_rgbx8888: out = scan_colour<Rgbx8888>(lock, w, h, key); break;
    case format_rgba8888:
      // This format ignores the key: a pixel counts as visible from an alpha byte of 1 up.
      out = scan<4>(lock.bits, lock.pitch, w, h, [](const std::uint8_t* p) { return p[3] != 0; });
      break;
    case format_rgb565: out = scan_colour<Rgb565>(lock, w, h, key); break;
    case format_rgbx5551: out = scan_colour<Rgbx5551>(lock, w, h, key); break;
    case format_rgba5551: out = scan_colour<Rgba5551>(lock, w, h, key); break;
    case format_rgbx4444: out = scan_colour<Rgbx4444>(lock, w, h, key); break;
    case format_rgba4444: out = scan_colour<Rgba4444>(lock, w, h, key); break;
    case format_8bit: out = scan_raw<1>(lock, w, h, key); break;
    case format_16bit:
    case format_two_byte: out = scan_raw<2>(lock, w, h, key); break;
    case format_32bit: out = scan_raw<4>(lock, w, h, key); break;
    default: break;
  }
}

}  // namespace quern::g
