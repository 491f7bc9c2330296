/*
 * Converts single pixels between Direct3D formats and one common form, 32-bit ARGB with alpha in
 * the top byte. A pixel goes from one format to another by read_argb and then write_argb, which
 * widen narrow channels on the way in and cut them down on the way out. The predicates
 * can_read_colour and can_write_colour tell callers which formats those two handle, and the lists
 * must be kept in step. The rest answers questions about formats and mip chains. Nothing here
 * keeps state.
 */
#include "platform/d3d9/formats.h"

namespace platform {
namespace d3d9 {
namespace {

// Widens an n-bit channel by repeating its top bits, so full scale stays full scale.
inline uint32_t widen(uint32_t v, int bits) {
  // The input must already be masked to its width. Five bits of 16 give 128 + 4 = 132, and 31
  // gives 248 + 7 = 255; three bits of 5 give 160 + 20 + 2 = 182.
  switch (bits) {
    case 1: return v ? 255u : 0u;
    case 2: return v * 85u;
    case 3: return (v << 5) | (v << 2) | (v >> 1);
    case 4: return v * 17u;
    case 5: return (v << 3) | (v >> 2);
    case 6: return (v << 2) | (v >> 4);
    default: return v;
  }
}

// Reading byte by byte gives the same value on any host and needs no alignment: the bytes 34 12
// give 0x1234.
inline uint16_t load16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t load32(const BYTE* p) {
  // Each byte is made unsigned before the shift, as a top byte of 0x80 or more would not fit a
  // signed int when moved up by 24.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void store16(BYTE* p, uint32_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
inline void store32(BYTE* p, uint32_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}
// Channels are not masked, so one above 255 would spill into its neighbour.
inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

uint32_t from_palette(const PALETTEENTRY* palette, BYTE index) {
  // Without a palette the index itself becomes an opaque grey.
  if (!palette) return argb(255, index, index, index);
  const PALETTEENTRY& e = palette[index];
  // The alpha of an entry is in peFlags, the field SetPaletteEntries requires to be 0xFF when the
  // card lacks alpha palettes.
  return argb(e.peFlags, e.peRed, e.peGreen, e.peBlue);
}

}  // namespace

UINT bytes_per_pixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A2B10G10R10: case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: case D3DFMT_G16R16: case D3DFMT_A2R10G10B10: case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8: case D3DFMT_V16U16: case D3DFMT_A2W10V10U10: case D3DFMT_D32:
    case D3DFMT_D24S8: case D3DFMT_D24X8: case D3DFMT_D24X4S4: case D3DFMT_INDEX32:
      return 4;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2: case D3DFMT_X4R4G4B4: case D3DFMT_A8P8: case D3DFMT_A8L8: case D3DFMT_V8U8:
    case D3DFMT_L6V5U5: case D3DFMT_D16_LOCKABLE: case D3DFMT_D15S1: case D3DFMT_D16: case D3DFMT_L16:
    case D3DFMT_INDEX16:
      return 2;
    case D3DFMT_R3G3B2: case D3DFMT_A8: case D3DFMT_P8: case D3DFMT_L8: case D3DFMT_A4L4:
      return 1;
    case D3DFMT_A16B16G16R16:
      return 8;
    default:
      // Zero means that no pixel size is known here, and CreateTexture refuses such a format. A
      // nonzero size does not promise that read_argb can decode it.
      return 0;
  }
}

bool is_depth_format(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16_LOCKABLE: case D3DFMT_D32: case D3DFMT_D15S1: case D3DFMT_D24S8: case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: case D3DFMT_D16: case D3DFMT_D32F_LOCKABLE: case D3DFMT_D24FS8:
      return true;
    default:
      return false;
  }
}

// Every format listed needs a case in write_argb, which otherwise writes nothing and reports
// nothing.
bool can_write_colour(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A8B8G8R8: case D3DFMT_X8B8G8R8:
    case D3DFMT_R8G8B8: case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4: case D3DFMT_R3G3B2: case D3DFMT_A8R3G3B2:
    case D3DFMT_A8: case D3DFMT_L8: case D3DFMT_A8L8: case D3DFMT_A4L4:
      return true;
    default:
      return false;
  }
}

bool can_read_colour(D3DFORMAT format) {
  // Palette formats can be read but not written, since writing would mean searching for the
  // nearest entry.
  return can_write_colour(format) || format == D3DFMT_P8 || format == D3DFMT_A8P8;
}

uint32_t read_argb(D3DFORMAT format, const BYTE* p, const PALETTEENTRY* palette) {
  switch (format) {
    case D3DFMT_A8R8G8B8: return load32(p);
    case D3DFMT_X8R8G8B8: return load32(p) | 0xFF000000u;
    case D3DFMT_A8B8G8R8: {
      const uint32_t v = load32(p);
      // Alpha and green stay while red and blue change places: 0x11223344 becomes 0x11443322.
      return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
    }
    case D3DFMT_X8B8G8R8: {
      const uint32_t v = load32(p);
      return 0xFF000000u | (v & 0x0000FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
    }
    // Memory holds blue first, then green, then red.
    case D3DFMT_R8G8B8: return argb(255, p[2], p[1], p[0]);
    case D3DFMT_R5G6B5: {
      const uint32_t v = load16(p);
      return argb(255, widen(v >> 11, 5), widen((v >> 5) & 63, 6), widen(v & 31, 5));
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      const uint32_t v = load16(p);
      // The X format's spare bit is ignored and the pixel counts as opaque.
      const uint32_t a = format == D3DFMT_A1R5G5B5 ? widen(v >> 15, 1) : 255;
      return argb(a, widen((v >> 10) & 31, 5), widen((v >> 5) & 31, 5), widen(v & 31, 5));
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
      const uint32_t v = load16(p);
      const uint32_t a = format == D3DFMT_A4R4G4B4 ? widen(v >> 12, 4) : 255;
      return argb(a, widen((v >> 8) & 15, 4), widen((v >> 4) & 15, 4), widen(v & 15, 4));
    }
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2: {
      // Both formats keep colour in the low byte, so one decoding serves them: 0x80E0 as A8R3G3B2
      // has alpha 0x80 and red 7, giving 0x80FF0000.
      const uint32_t v = format == D3DFMT_R3G3B2 ? p[0] : load16(p);
      const uint32_t a = format == D3DFMT_A8R3G3B2 ? (v >> 8) : 255;
      return argb(a, widen((v >> 5) & 7, 3), widen((v >> 2) & 7, 3), widen(v & 3, 2));
    }
    case D3DFMT_A8: return argb(p[0], 0, 0, 0);
    case D3DFMT_L8: return argb(255, p[0], p[0], p[0]);
    case D3DFMT_A8L8: return argb(p[1], p[0], p[0], p[0]);
    case D3DFMT_A4L4: {
      // Luminance is the low half and alpha the high one: 0xF8 gives 0xFF888888.
      const uint32_t l = widen(p[0] & 15, 4);
      return argb(widen(p[0] >> 4, 4), l, l, l);
    }
    case D3DFMT_P8: return from_palette(palette, p[0]);
    // The pixel's second byte replaces the alpha that came from the palette entry.
    case D3DFMT_A8P8: return (from_palette(palette, p[0]) & 0x00FFFFFFu) | (static_cast<uint32_t>(p[1]) << 24);
    default: return 0;
  }
}

// Channels are narrowed by dropping low bits, without rounding or dithering, so a written pixel
// may read back slightly different. The pointer must have room for bytes_per_pixel of the format.
void write_argb(D3DFORMAT format, BYTE* p, uint32_t c) {
  const uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
  switch (format) {
    case D3DFMT_A8R8G8B8: store32(p, c); break;
    // The unused byte of an X format is written as opaque.
    case D3DFMT_X8R8G8B8: store32(p, c | 0xFF000000u); break;
    case D3DFMT_A8B8G8R8: store32(p, (a << 24) | (b << 16) | (g << 8) | r); break;
    case D3DFMT_X8B8G8R8: store32(p, 0xFF000000u | (b << 16) | (g << 8) | r); break;
    case D3DFMT_R8G8B8: p[0] = static_cast<BYTE>(b); p[1] = static_cast<BYTE>(g); p[2] = static_cast<BYTE>(r); break;
    // The colour 0xFF808080 gives 16, 32 and 16, stored as 0x8410, and reads back as 0xFF848284.
    case D3DFMT_R5G6B5: store16(p, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); break;
    case D3DFMT_X1R5G5B5: store16(p, 0x8000u | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); break;
    // One bit of alpha is left: 128 and above become opaque, 127 and below transparent.
    case D3DFMT_A1R5G5B5: store16(p, ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); break;
    case D3DFMT_A4R4G4B4: store16(p, ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); break;
    case D3DFMT_X4R4G4B4: store16(p, 0xF000u | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); break;
    case D3DFMT_R3G3B2: p[0] = static_cast<BYTE>(((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6)); break;
    case D3DFMT_A8R3G3B2: store16(p, (a << 8) | ((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6)); break;
    case D3DFMT_A8: p[0] = static_cast<BYTE>(a); break;
    // Luminance keeps the red channel: the runtime only ever writes grey into these.
    case D3DFMT_L8: p[0] = static_cast<BYTE>(r); break;
    case D3DFMT_A8L8: p[0] = static_cast<BYTE>(r); p[1] = static_cast<BYTE>(a); break;
    case D3DFMT_A4L4: p[0] = static_cast<BYTE>(((a >> 4) << 4) | (r >> 4)); break;
    default: break;
  }
}

// A display mode has no alpha, so the two alpha formats map to their X twins of the same layout;
// other formats pass through unchanged.
D3DFORMAT display_format_of(D3DFORMAT back_buffer) {
  switch (back_buffer) {
    case D3DFMT_A8R8G8B8: return D3DFMT_X8R8G8B8;
    case D3DFMT_A1R5G5B5: return D3DFMT_X1R5G5B5;
    default: return back_buffer;
  }
}

UINT full_level_count(UINT width, UINT height) {
  UINT levels = 1;
  while (width > 1 || height > 1) {
    // Halving rounds down and a side that has reached 1 stays there while the other goes on: 5 by
    // 3, 2 by 1, 1 by 1 makes 3 levels.
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

}  // namespace d3d9
}  // namespace platform
