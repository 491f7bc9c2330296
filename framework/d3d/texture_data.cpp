// Image texture data: the piece grid, the format choice and the upload of the pixels.
#include "framework/d3d/texture_data.h"

#include <algorithm>
#include <cstring>

#include "framework/d3d/d3d_interface.h"
#include "framework/media/memory_image.h"
#include "q/g/d3d/device.h"
#include "q/scope_profiler.h"

namespace Loom {

namespace {

// The table has entries for sides 0 to 2047; GoodPieceSide clamps larger sides to the last entry,
// which holds 2048.
constexpr int kGoodSides = 2048;

// value & (value - 1) clears the lowest set bit, so only a single bit leaves zero: 128 & 127 is 0,
// but 44 & 43 is 40. Zero has no bit and is refused first.
bool OneBitSet(int value) { return value > 0 && (value & (value - 1)) == 0; }

// A power of two maps to itself and 200 becomes 256; zero or less gives 1.
int NextPowerOfTwo(int side) {
  int p = 1;
  while (p < side) p *= 2;
  return p;
}

uint32_t ConvertPixel(uint32_t c, uint32_t format) {
  switch (format) {
    case TEXTURE_FORMAT_A4R4G4B4:
      // Keeps the high four bits of each channel without rounding: 0x80FF7F10 becomes 0x8F71.
      return ((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) | ((c >> 4) & 0x000F);
    case TEXTURE_FORMAT_R5G6B5:
      // Alpha is dropped here, which is why create_direct3d_textures picks this format only for
      // images without transparency.
      return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
    default:
      return c;
  }
}

// Each field widened back to eight bits by repeating its high bits.
uint32_t ExpandTexel(uint32_t texel, uint32_t format) {
  switch (format) {
    case TEXTURE_FORMAT_A4R4G4B4: {
      const uint32_t a = (texel >> 12) & 15, r = (texel >> 8) & 15, g = (texel >> 4) & 15, b = texel & 15;
      // Multiplying by 17 repeats the nibble, so 15 becomes 255 and 7 becomes 119.
      return (a * 17) << 24 | (r * 17) << 16 | (g * 17) << 8 | b * 17;
    }
    case TEXTURE_FORMAT_R5G6B5: {
      const uint32_t r = (texel >> 11) & 31, g = (texel >> 5) & 63, b = texel & 31;
      return 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
    }
    default:
      return texel;
  }
}

void StoreTexel(uint8_t* row, int index, uint32_t value, int bytes) {
  if (bytes == 4) {
    std::memcpy(row + index * 4, &value, 4);
  } else {
    // ConvertPixel leaves the 16-bit formats packed in the low half, so the cut loses nothing.
    const uint16_t narrow = uint16_t(value);
    std::memcpy(row + index * 2, &narrow, 2);
  }
}

}  // namespace

D3DFORMAT TextureD3DFormat(uint32_t format) {
  switch (format) {
    case TEXTURE_FORMAT_A8R8G8B8: return D3DFMT_A8R8G8B8;
    case TEXTURE_FORMAT_A4R4G4B4: return D3DFMT_A4R4G4B4;
    case TEXTURE_FORMAT_R5G6B5: return D3DFMT_R5G6B5;
    default: return D3DFMT_UNKNOWN;
  }
}

int TextureBytesPerPixel(uint32_t format) { return format == TEXTURE_FORMAT_A8R8G8B8 ? 4 : 2; }

int GoodPieceSide(int side) {
  // Built once, on the first call, and then only read.
  static const std::vector<int> table = [] {
    std::vector<int> sides(kGoodSides);
    int c = 1;
    for (int i = 0; i < kGoodSides; ++i) {
      if (i > c) c *= 2;
      int d = c;
      // c is the smallest power of two not below i. Side 200 wastes 56 texels of 256 and keeps it.
      // Side 300 would waste 212 of 512, so it halves to 256 with remainder 44; 700 goes down to
      // 128, where the remainder is 60. The loop ends at 64 at the latest, since a remainder of 64
      // is always below 64.
      if (c - i > 64) {
        int r;
        do {
          d /= 2;
          r = i % d;
        } while (!(r < 64 || OneBitSet(r)));
      }
      sides[i] = d;
    }
    return sides;
  }();
  return table[std::clamp(side, 0, kGoodSides - 1)];
}

void choose_piece_size(int& width, int& height, bool edge, bool pow2Only, int flags) {
  // Returns before the device limits are applied, so this flag overrides the minimum, maximum and
  // aspect rules below.
  if (flags & TEXTURE_64_PIECES) {
    width = height = 64;
    return;
  }
  const TextureLimitsRecord& limits = TextureLimits;
  if (pow2Only) {
    // Edge pieces hold a remainder that must fit in one piece, so they round up instead of using
    // the table, which may return a side smaller than its input.
    const bool rounded = edge || (flags & TEXTURE_FEWEST_PIECES);
    auto side = [rounded](int s, int max) {
      if (s >= max) return max;
      return rounded ? NextPowerOfTwo(s) : GoodPieceSide(s);
    };
    width = side(width, limits.maxWidth);
    height = side(height, limits.maxHeight);
  }
  width = std::min(std::max(width, limits.minWidth), limits.maxWidth);
  height = std::min(std::max(height, limits.minHeight), limits.maxHeight);
  const long long aspect = limits.maxAspect;
  // Only the shorter side grows, so the piece still covers its pixels. With an aspect limit of 8,
  // 1024 x 16 becomes 1024 x 128.
  if (height < width) {
    while (aspect * height < width) height *= 2;
  } else if (width < height) {
    while (aspect * width < height) width *= 2;
  }
}

TextureData::~TextureData() { release_textures(); }

void TextureData::release_textures() {
  for (TexturePiece& piece : pieces) {
    if (piece.texture) piece.texture->Release();
    piece.texture = nullptr;
  }
  // The grid goes with the textures, so piece_at and GetPixel take their empty path until a new
  // layout is made.
  pieces.clear();
  textureBytes = 0;
}

void TextureData::lay_out_(int imageWidth, int imageHeight, int flags) {
  const bool pow2 = TextureLimits.pow2Only;
  int pw = imageWidth, ph = imageHeight;
  // The standard piece comes first; the edge sizes below are worked out from the remainders it
  // leaves. For a 300 x 200 image with power-of-two sides and roomy limits it is 256 x 256.
  choose_piece_size(pw, ph, false, pow2, flags);

  int lw = pw, lch = ph;
  if (imageWidth % pw > 0) {
    // In that example 44 pixels remain for the last column, which gets pieces 64 wide.
    lw = imageWidth % pw;
    choose_piece_size(lw, lch, true, pow2, flags);
  }
  int lrw = pw, lh = ph;
  if (imageHeight % ph > 0) {
    lh = imageHeight % ph;
    choose_piece_size(lrw, lh, true, pow2, flags);
  }
  int cw = lw, ch = lh;
  choose_piece_size(cw, ch, true, pow2, flags);

  // Rounded up, so a partial piece counts: 300 pixels in pieces of 256 make 2 columns.
  columns = (imageWidth + pw - 1) / pw;
  rows = (imageHeight + ph - 1) / ph;
  pieces.assign(size_t(columns) * rows, TexturePiece{nullptr, pw, ph});
  // The order of these writes matters: the last row overwrites the last column's bottom entry, and
  // the corner then replaces it with its own size.
  for (int r = 0; r < rows; ++r) pieces[size_t(r) * columns + columns - 1] = TexturePiece{nullptr, lw, lch};
  for (int c = 0; c < columns; ++c) pieces[size_t(rows - 1) * columns + c] = TexturePiece{nullptr, lrw, lh};
  if (!pieces.empty()) pieces.back() = TexturePiece{nullptr, cw, ch};

  pieceWidth = pw;
  pieceHeight = ph;
  // Image size in standard pieces, not a 0 to 1 range: 300 / 256 is about 1.17. A value above 1
  // tells the triangle drawing that there is more than one piece in that direction.
  maxU = float(imageWidth) / float(pw);
  maxV = float(imageHeight) / float(ph);
}

void TextureData::create_direct3d_textures(MemoryImage& image) {
  quern::ScopeProfiler scope("TextureData::create_direct3d_textures");
  image.FreeSoftwareCaches();
  image.RescanAlpha();

  const uint32_t limits = TextureLimits.formats;
  const int flags = image.mTextureFlags;
  uint32_t chosen = TEXTURE_FORMAT_A8R8G8B8;
  // An opaque image takes this format even when the 4444 flag is set, because the next test only
  // looks at images still on 8888.
  if (!image.mHasTrans && !image.mHasAlpha && (limits & TEXTURE_FORMAT_R5G6B5) && !(flags & TEXTURE_NO_565))
    chosen = TEXTURE_FORMAT_R5G6B5;
  if (chosen == TEXTURE_FORMAT_A8R8G8B8 &&
      (((flags & TEXTURE_PREFER_4444) && (limits & TEXTURE_FORMAT_A4R4G4B4)) || !(limits & TEXTURE_FORMAT_A8R8G8B8)))
    chosen = TEXTURE_FORMAT_A4R4G4B4;

  const int imageWidth = image.GetWidth();
  const int imageHeight = image.GetHeight();
  bool create = false;
  // A change of pixels alone passes this test, so the existing textures are kept and simply filled
  // again.
  if (width != imageWidth || height != imageHeight || format != chosen || textureFlags != uint32_t(flags)) {
    release_textures();
    format = chosen;
    textureFlags = uint32_t(flags);
    lay_out_(imageWidth, imageHeight, flags);
    create = true;
  }

  quern::g::d3d::Device& device = *mOwner->GetDevice();
  const int bytes = TextureBytesPerPixel(chosen);
  size_t index = 0;
  // index counts row by row, matching the row * columns + column order of lay_out_.
  for (int y = 0; y < imageHeight && index < pieces.size(); y += pieceHeight) {
    for (int x = 0; x < imageWidth && index < pieces.size(); x += pieceWidth, ++index) {
      TexturePiece& piece = pieces[index];
      // Missing textures are made again after a failed creation, whatever else changed.
      if (create || !piece.texture) {
        if (device.texture(0)) device.set_texture(0, nullptr);
        // One mip level means only level 0 has to be filled. Managed textures can be locked, which
        // the upload and GetPixel both rely on.
        piece.texture = device.create_direct3d_texture(uint32_t(piece.width), uint32_t(piece.height),
                                                       TextureD3DFormat(chosen), 1, 0, D3DPOOL_MANAGED);
        if (!piece.texture) {
          // No chosen format equals this one, so the next call sees a mismatch, releases the
          // pieces made so far and starts over.
          format = TEXTURE_FORMAT_NONE;
          return;
        }
        textureBytes += uint32_t(piece.width) * uint32_t(piece.height) * uint32_t(bytes);
      }
      // The piece's own size bounds the copy too: an edge piece narrower than the standard one
      // has no room for a repeated column past the image's last.
      copy_to_texture(piece.texture, image, x, y, std::min(pieceWidth, piece.width),
                      std::min(pieceHeight, piece.height), chosen, *mOwner);
    }
  }
  width = imageWidth;
  height = imageHeight;
  // Recorded only after every piece has been visited; a failed creation returns earlier and leaves
  // the old version number.
  bitsVersion = uint32_t(image.mChangeCount);
  format = chosen;
}

// Needs at least one column and one row, as the clamps have no valid range otherwise; both callers
// test for an empty grid first.
size_t TextureData::piece_index_(int x, int y, int& column, int& row) const {
  // A point beyond the grid takes the nearest piece.
  column = std::clamp(x / pieceWidth, 0, columns - 1);
  row = std::clamp(y / pieceHeight, 0, rows - 1);
  return size_t(row) * size_t(columns) + size_t(column);
}

IDirect3DTexture9* TextureData::piece_at(int x, int y, int& w, int& h, float& uMin, float& vMin, float& uMax,
                                         float& vMax) {
  if (pieces.empty() || columns <= 0 || rows <= 0) {
    w = h = 0;
    uMin = vMin = uMax = vMax = 0;
    return nullptr;
  }
  int column, row;
  const TexturePiece& piece = pieces[piece_index_(x, y, column, row)];
  const int lx = std::clamp(x - column * pieceWidth, 0, piece.width);
  const int ly = std::clamp(y - row * pieceHeight, 0, piece.height);
  // Cut at the piece, so a caller steps on by the returned size. With pieces 256 wide, x = 250 and
  // w = 40 gives w = 6 and u from 250/256 to 1; the next part starts at x = 256.
  const int right = std::clamp(lx + w, lx, piece.width);
  const int bottom = std::clamp(ly + h, ly, piece.height);
  w = right - lx;
  h = bottom - ly;
  uMin = float(lx) / float(piece.width);
  vMin = float(ly) / float(piece.height);
  uMax = float(right) / float(piece.width);
  vMax = float(bottom) / float(piece.height);
  return piece.texture;
}

Color TextureData::GetPixel(int x, int y) {
  if (pieces.empty() || x < 0 || y < 0 || x >= width || y >= height) return Color(0, 0, 0, 0);
  int column, row;
  IDirect3DTexture9* texture = pieces[piece_index_(x, y, column, row)].texture;
  if (!texture) return Color(0, 0, 0, 0);
  const int tx = x - column * pieceWidth;
  const int ty = y - row * pieceHeight;
  D3DLOCKED_RECT locked = {};
  if (mOwner->CheckDXError(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), "Lock Texture"))
    return Color(0, 0, 0, 0);
  // Rows are Pitch bytes apart, which can be more than the texels in a row need.
  const uint8_t* line = static_cast<const uint8_t*>(locked.pBits) + ptrdiff_t(ty) * locked.Pitch;
  uint32_t texel = 0;
  if (TextureBytesPerPixel(format) == 4) {
    std::memcpy(&texel, line + tx * 4, 4);
  } else {
    uint16_t narrow = 0;
    std::memcpy(&narrow, line + tx * 2, 2);
    texel = narrow;
  }
  mOwner->CheckDXError(texture->UnlockRect(0), "Texture Unlock");
  // The result has the precision of the uploaded format, not of the source image: in 4444 a
  // channel of 0x7F comes back as 0x77.
  return Color(ExpandTexel(texel, format));
}

void copy_to_texture(IDirect3DTexture9* texture, MemoryImage& image, int x, int y, int w, int h, uint32_t format,
                     D3DInterface& reporter) {
  if (!texture) return;
  D3DLOCKED_RECT locked = {};
  if (reporter.CheckDXError(texture->LockRect(0, &locked, nullptr, 0), "Lock Texture")) return;
  // What the image still has to give from (x, y). For the 300-wide image, the piece at x = 256 is
  // 64 wide but gets 44 pixels.
  const int cw = std::min(image.GetWidth() - x, w);
  const int ch = std::min(image.GetHeight() - y, h);
  const bool padRight = cw < w;
  const bool padBottom = ch < h;
  if (cw > 0 && ch > 0) {
    const int bytes = TextureBytesPerPixel(format);
    const uint32_t* palette = image.mPalette;
    const uint8_t* indices = image.mPaletteIndices;
    // Both the palette and the indices are needed; with either missing the pixels come from
    // GetBits.
    const bool palettized = palette && indices;
    const uint32_t* bits = palettized ? nullptr : image.GetBits();
    uint8_t* base = static_cast<uint8_t*>(locked.pBits);
    const int pitch = locked.Pitch;
    for (int r = 0; r < ch; ++r) {
      uint8_t* row = base + ptrdiff_t(r) * pitch;
      const size_t start = size_t(y + r) * size_t(image.GetWidth()) + size_t(x);
      uint32_t last = 0;
      for (int c = 0; c < cw; ++c) {
        const uint32_t argb = palettized ? palette[indices[start + c]] : bits[start + c];
        last = ConvertPixel(argb, format);
        StoreTexel(row, c, last, bytes);
      }
      // One repeated texel lets filtering at the image's edge blend with the same colour instead
      // of unwritten texels. In the example column 44 copies column 43.
      if (padRight) StoreTexel(row, cw, last, bytes);
    }
    // Copies the whole pitch after the right padding is in place, so the corner texel is filled
    // too.
    if (padBottom) std::memcpy(base + ptrdiff_t(ch) * pitch, base + ptrdiff_t(ch - 1) * pitch, size_t(pitch));
  }
  // Reached even when there was nothing to copy, so each successful lock is released.
  reporter.CheckDXError(texture->UnlockRect(0), "Texture Unlock");
}

}  // namespace Loom
