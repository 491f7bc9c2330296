/*
 * Fills, copies, scales and converts rectangles of pixels on the CPU. Addresses come from
 * PixelView::row plus the left edge times the bytes per pixel, and nothing here clips, so
 * rectangles must already lie inside their views. stretch_rect gathers each destination row as
 * A8R8G8B8 values before writing it in the destination's format, and leaves the case without
 * scaling or conversion to copy_rect. to_xrgb builds the packed frame that update_xrgb later
 * patches; both use row_to_xrgb, so their pixels can be compared byte for byte.
 */
#include "platform/d3d9/pixel_ops.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/formats.h"

namespace platform {
namespace d3d9 {
namespace {

inline uint32_t channel(uint32_t c, int shift) { return (c >> shift) & 0xFFu; }

// Bilinear blend of four texels with 8-bit weights; exact integer arithmetic, rounded.
uint32_t blend4(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy) {
  // The four weights add up to 65536 for any fx and fy from 0 to 255. With fx = 64 and fy = 128
  // they are 24576, 8192, 24576 and 8192.
  const uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // At most 255 * 65536, which fits 32 bits with room for the rounding term.
    const uint32_t v = channel(c00, shift) * w00 + channel(c10, shift) * w10 + channel(c01, shift) * w01 +
                       channel(c11, shift) * w11;
    // Adding half of 65536 rounds to nearest. The result stays at or below 255, so no channel
    // spills into the next.
    out |= ((v + 32768u) >> 16) << shift;
  }
  return out;
}

// Source position of a destination pixel centre, in 1/65536 source pixels from the rectangle's
// edge, minus half a pixel (the texel centre the filter starts from).
inline int64_t centre_fixed(LONG d, LONG dest_size, LONG source_size) {
  // For 2 source pixels stretched to 4, d = 0 gives 16384 - 32768 = -16384, before the first texel
  // centre, and d = 1 gives 49152 - 32768 = 16384, a quarter of the way to the second.
  return ((static_cast<int64_t>(2 * d + 1) * source_size) << 16) / (2 * static_cast<int64_t>(dest_size)) - 32768;
}

}  // namespace

void fill_rect(const PixelView& view, const RECT& rect, uint32_t argb) {
  const UINT bpp = bytes_per_pixel(view.format);
  // An unsupported format or an empty rectangle draws nothing; past this test there is at least
  // one row and one column.
  if (bpp == 0 || rect.left >= rect.right || rect.top >= rect.bottom) return;
  BYTE pixel[8] = {};
  write_argb(view.format, pixel, argb);
  const UINT width = static_cast<UINT>(rect.right - rect.left);
  BYTE* first = view.row(static_cast<UINT>(rect.top)) + static_cast<size_t>(rect.left) * bpp;
  // Only the top row is built pixel by pixel; the rows below are copied from it whole.
  for (UINT x = 0; x < width; ++x) std::memcpy(first + x * bpp, pixel, bpp);
  for (LONG y = rect.top + 1; y < rect.bottom; ++y)
    std::memcpy(view.row(static_cast<UINT>(y)) + static_cast<size_t>(rect.left) * bpp, first, width * bpp);
}

void copy_rect(const PixelView& source, const RECT& r, const PixelView& dest, LONG x, LONG y) {
  const UINT bpp = bytes_per_pixel(source.format);
  // The source's pixel size is used for both sides, which is why the formats must be equal.
  const size_t bytes = static_cast<size_t>(r.right - r.left) * bpp;
  for (LONG row = r.top; row < r.bottom; ++row) {
    const BYTE* from = source.row(static_cast<UINT>(row)) + static_cast<size_t>(r.left) * bpp;
    BYTE* to = dest.row(static_cast<UINT>(y + row - r.top)) + static_cast<size_t>(x) * bpp;
    // memmove keeps a row intact when source and destination overlap within it.
    std::memmove(to, from, bytes);
  }
}

void stretch_rect(const PixelView& source, const RECT& sr, const PixelView& dest, const RECT& dr, bool linear) {
  const LONG sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  const LONG dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  // Copying the raw bytes here also avoids a round trip through A8R8G8B8.
  if (sw == dw && sh == dh && source.format == dest.format) {
    copy_rect(source, sr, dest, dr.left, dr.top);
    return;
  }
  const UINT sbpp = bytes_per_pixel(source.format), dbpp = bytes_per_pixel(dest.format);
  // Coordinates count from the corner of the source rectangle, so clamping them to sw - 1 and sh -
  // 1 keeps sampling inside it.
  auto texel = [&](LONG x, LONG y) {
    return read_argb(source.format, source.row(static_cast<UINT>(sr.top + y)) + static_cast<size_t>(sr.left + x) * sbpp,
                     nullptr);
  };
  std::vector<uint32_t> row(static_cast<size_t>(dw));
  for (LONG dy = 0; dy < dh; ++dy) {
    if (!linear) {
      // Takes the source pixel under the destination pixel's centre: 2 rows stretched to 4 give 0,
      // 0, 1, 1. The quotient stays below sh, so no clamp is needed.
      const LONG y = static_cast<LONG>((static_cast<int64_t>(2 * dy + 1) * sh) / (2 * static_cast<int64_t>(dh)));
      for (LONG dx = 0; dx < dw; ++dx)
        row[dx] = texel(static_cast<LONG>((static_cast<int64_t>(2 * dx + 1) * sw) / (2 * static_cast<int64_t>(dw))), y);
    } else {
      // Positions before the first texel centre become 0, so the edge texel is used unblended.
      const int64_t v = std::max<int64_t>(0, centre_fixed(dy, dh, sh));
      const LONG y0 = std::min<LONG>(static_cast<LONG>(v >> 16), sh - 1);
      // On the last row y1 equals y0, and blending the texel with itself repeats the edge.
      const LONG y1 = std::min<LONG>(y0 + 1, sh - 1);
      // The upper 8 bits of the 16-bit fraction: a position of 16384 gives a weight of 64.
      const uint32_t fy = static_cast<uint32_t>((v >> 8) & 0xFF);
      for (LONG dx = 0; dx < dw; ++dx) {
        const int64_t u = std::max<int64_t>(0, centre_fixed(dx, dw, sw));
        const LONG x0 = std::min<LONG>(static_cast<LONG>(u >> 16), sw - 1);
        const LONG x1 = std::min<LONG>(x0 + 1, sw - 1);
        const uint32_t fx = static_cast<uint32_t>((u >> 8) & 0xFF);
        row[dx] = blend4(texel(x0, y0), texel(x1, y0), texel(x0, y1), texel(x1, y1), fx, fy);
      }
    }
    BYTE* to = dest.row(static_cast<UINT>(dr.top + dy)) + static_cast<size_t>(dr.left) * dbpp;
    for (LONG dx = 0; dx < dw; ++dx) write_argb(dest.format, to + static_cast<size_t>(dx) * dbpp, row[dx]);
  }
}

namespace {

// `count` pixels of a row as X8R8G8B8.
void row_to_xrgb(D3DFORMAT format, const BYTE* from, LONG count, uint32_t* to) {
  // These two formats differ only in the meaning of the top byte, which is overwritten with 0xFF
  // either way.
  if (format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8) {
    // One pass over the row, not a copy and then a second pass to set the alpha.
    for (LONG x = 0; x < count; ++x) {
      uint32_t v;
      std::memcpy(&v, from + static_cast<size_t>(x) * 4, 4);
      to[x] = v | 0xFF000000u;
    }
  } else {
    const UINT bpp = bytes_per_pixel(format);
    for (LONG x = 0; x < count; ++x) to[x] = read_argb(format, from + static_cast<size_t>(x) * bpp, nullptr);
  }
}

}  // namespace

void to_xrgb(const PixelView& source, const RECT& r, std::vector<uint32_t>& out) {
  const LONG w = r.right - r.left, h = r.bottom - r.top;
  // The frame is packed without padding: pixel (x, y) of the rectangle sits at y * w + x.
  out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  const UINT bpp = bytes_per_pixel(source.format);
  for (LONG y = 0; y < h; ++y)
    row_to_xrgb(source.format, source.row(static_cast<UINT>(r.top + y)) + static_cast<size_t>(r.left) * bpp, w,
                out.data() + static_cast<size_t>(y) * w);
}

// Both rectangles are in view coordinates, and frame must have been built for the same r, since
// its width sets the row step.
bool update_xrgb(const PixelView& source, const RECT& r, const RECT& part, std::vector<uint32_t>& frame) {
  const LONG w = r.right - r.left, count = part.right - part.left;
  if (count <= 0 || part.bottom <= part.top) return false;
  const UINT bpp = bytes_per_pixel(source.format);
  // Each row converted apart and compared while it is still in the cache.
  std::vector<uint32_t> row(static_cast<size_t>(count));
  bool changed = false;
  for (LONG y = part.top; y < part.bottom; ++y) {
    row_to_xrgb(source.format, source.row(static_cast<UINT>(y)) + static_cast<size_t>(part.left) * bpp, count,
                row.data());
    // With r at (10, 20) and 100 wide, a part starting at column 15 has its row 22 at index 2 *
    // 100 + 5 = 205.
    uint32_t* to = frame.data() + static_cast<size_t>(y - r.top) * w + (part.left - r.left);
    // Converted pixels are compared, so a source change that vanishes in the conversion does not
    // count as one.
    if (std::memcmp(to, row.data(), row.size() * 4) == 0) continue;
    std::memcpy(to, row.data(), row.size() * 4);
    changed = true;
  }
  return changed;
}

}  // namespace d3d9
}  // namespace platform
