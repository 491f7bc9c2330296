#include "q/g/d3d/font.h"

#include <algorithm>
#include <memory>

#include "q/exception.h"
#include "q/g/d3d/surface.h"
#include "q/g/d3d/texture.h"
#include "q/g/pel_fmt.h"
#include "q/g/pixel_format.h"
#include "win32/gdi.h"

namespace quern::g::d3d {

namespace {

// The GDI objects of one atlas, deleted however create ends.
struct GdiObjects {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HFONT font = nullptr;
  void* bits = nullptr;

  GdiObjects() = default;
  GdiObjects(const GdiObjects&) = delete;
  GdiObjects& operator=(const GdiObjects&) = delete;
  ~GdiObjects() {
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    if (font) DeleteObject(font);
  }
};

[[noreturn]] void throw_cant_create_font() {
  quern::throw_reported(quern::ThrowSite{"..\\src\\d3d\\font", 424, "quern::g::d3d::Font::create"},
                        quern::Exception("Can't create font"));
}

// Four bits of coverage (the top of the blue byte of white-on-black text) as white with that
// alpha; no coverage is transparent black.
uint16_t texel_of(uint32_t pixel) {
  const uint16_t v = static_cast<uint16_t>((pixel >> 4) & 0xF);
  return v ? static_cast<uint16_t>((v << 12) | 0x0FFF) : 0;
}

}  // namespace

Font::Font() = default;

Font::~Font() {
  if (owns_texture_) delete texture_;
}

void Font::create(Device* device, const std::string& face, unsigned point_size, bool bold, bool italic,
                  uint8_t first_char, uint8_t last_char) {
  device_ = device;
  table_.first_char = first_char;
  table_.last_char = last_char;
  const uint32_t d = point_size <= 20 ? 256 : point_size <= 40 ? 512 : 1024;

  if (owns_texture_) delete texture_;
  texture_ = nullptr;
  owns_texture_ = true;
  texture_ = new Texture(device);
  texture_->create_fitted(d, d, D3DFMT_A4R4G4B4, 1, D3DPOOL_MANAGED, 0, 1, nullptr);
  const float ratio = static_cast<float>(texture_->width()) / static_cast<float>(d);
  // The glyphs are laid out in the atlas the device gave: a shrunk texture gets a smaller font
  // and rectangles that address it, not a d by d layout it cannot hold.
  const int width = static_cast<int>(texture_->width());
  const int height = static_cast<int>(texture_->height());

  GdiObjects gdi;
  gdi.dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  gdi.bitmap = CreateDIBSection(gdi.dc, &info, DIB_RGB_COLORS, &gdi.bits, nullptr, 0);
  SetMapMode(gdi.dc, MM_TEXT);
  const int pixels_per_inch = GetDeviceCaps(gdi.dc, LOGPIXELSY);

  const int pixel_height = MulDiv(static_cast<int>(point_size), static_cast<int>(pixels_per_inch * ratio), 72);
  gdi.font = CreateFontA(-pixel_height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? TRUE : FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH,
                         face.c_str());
  if (!gdi.font || !gdi.dc || !gdi.bits) throw_cant_create_font();

  SelectObject(gdi.dc, gdi.bitmap);
  SelectObject(gdi.dc, gdi.font);
  SetTextColor(gdi.dc, RGB(255, 255, 255));
  SetBkColor(gdi.dc, 0);
  SetTextAlign(gdi.dc, TA_LEFT | TA_TOP);

  int x = 0, y = 0;
  for (unsigned c = first_char; c <= last_char; ++c) {
    const char text[1] = {static_cast<char>(c)};
    SIZE extent = {};
    GetTextExtentPoint32A(gdi.dc, text, 1, &extent);
    const int cx = static_cast<int>(extent.cx), cy = static_cast<int>(extent.cy);
    if (x + cx + 1 > width) {
      y += cy + 1;
      x = 0;
    }
    // A range with more rows than the atlas holds: the glyphs past its end get no cell.
    if (x + cx > width || y + cy > height) {
      table_.direct_glyphs[c] = GlyphRect();
      continue;
    }
    ExtTextOutA(gdi.dc, x, y, ETO_OPAQUE, nullptr, text, 1, nullptr);
    const GlyphRect cell{static_cast<float>(x) / width, static_cast<float>(y) / height,
                         static_cast<float>(x + cx) / width, static_cast<float>(y + cy) / height};
    table_.glyphs.emplace(static_cast<uint16_t>(c), cell);
    table_.direct_glyphs[c] = cell;
    x += cx + 1;
  }
  const GlyphRect& space = glyph(32);
  table_.space_width = (space.right - space.left) * width;

  {
    std::unique_ptr<Surface> level = texture_->level_surface(0);
    quern::g::Image::Lock lock(*level, nullptr, quern::g::Image::write);
    if (lock.bits) {
      // Within the lock and the bitmap both.
      const int rows = std::min(height, lock.rect.height());
      const int columns = std::min(width, lock.rect.width());
      // A device without A4R4G4B4 gave another format: the texels are converted into it.
      const int code = level->format().code();
      const int size = quern::g::bytes_per_pixel(code);
      const quern::g::PelFmt atlas_format(quern::g::format_rgba4444);
      const uint32_t* bitmap = static_cast<const uint32_t*>(gdi.bits);
      for (int row = 0; row < rows; ++row) {
        uint8_t* texels = lock.bits + static_cast<std::ptrdiff_t>(row) * lock.pitch;
        const uint32_t* pixels = bitmap + static_cast<std::ptrdiff_t>(row) * width;
        for (int column = 0; column < columns; ++column) {
          uint32_t texel = texel_of(pixels[column]);
          if (code != quern::g::format_rgba4444) texel = atlas_format.convert_color(texel, code);
          for (int b = 0; b < size; ++b) texels[column * size + b] = static_cast<uint8_t>(texel >> (8 * b));
        }
      }
    }
  }
  texture_->generate_mip_levels();
}

const GlyphRect& Font::glyph(uint16_t code) const {
  if (code < 256) return table_.direct_glyphs[code];
  auto it = table_.glyphs.find(code);
  if (it != table_.glyphs.end()) return it->second;
  static const GlyphRect zero;
  return zero;
}

}  // namespace quern::g::d3d
