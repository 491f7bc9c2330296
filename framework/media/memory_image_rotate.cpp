// Blits at a fractional position or turned about a centre: bilinear samples in 16.16 fixed point,
// walked along each destination row with two additions per pixel.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/media/blit_source.h"
#include "framework/media/memory_image.h"
#include "framework/media/pixel_blend.h"
#include "framework/media/trunc_int.h"
#include "framework/shell/loom_app_base.h"

namespace Loom {

namespace {

// The columns [first, last] of a row along which one source coordinate (16.16, starting at start
// and moving by step per column) keeps the sample and its next neighbour inside size. The
// decreasing vertical coordinate has its own end rule. False when the row is not drawn.
bool NarrowColumns(int64_t start, int64_t step, int64_t size, bool vertical, int& first, int& last) {
  const int64_t span = size * 65536;
  if (step <= -1) {
    if ((start >> 16) < 0) return false;
    first = int(std::max<int64_t>(first, (span - start - 0x27FFF) / step));
    last = int(std::min<int64_t>(last, vertical ? -(start / step) : (0x7FFF - start) / step));
  } else if (step >= 1) {
    if ((start >> 16) >= size - 1) return false;
    first = int(std::max<int64_t>(first, (0x10000 - start) / step));
    last = int(std::min<int64_t>(last, (span - start - 0x17FFF) / step));
  } else if (start < 0 || start >= span - 0x10000) {
    return false;
  }
  return true;
}

// The four neighbours weighed by the bilinear fractions: the summed alpha weight A and the
// alpha-weighted channel sums.
struct Sample {
  uint32_t alpha;
  uint32_t red, green, blue;
};

template <class Source>
Sample Bilinear(Source source, ptrdiff_t index, int pitch, int32_t u, int32_t v, uint32_t colourAlpha) {
  const uint32_t fu = (uint32_t(u) & 0xFFFEu) + 1, fv = (uint32_t(v) & 0xFFFEu) + 1;
  const uint32_t weights[4] = {((65536 - fu) * (65536 - fv)) >> 16, (fu * (65536 - fv)) >> 16,
                               ((65536 - fu) * fv) >> 16, (fu * fv) >> 16};
  const uint32_t pixels[4] = {source[index], source[index + 1], source[index + pitch], source[index + pitch + 1]};
  Sample s{0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    uint32_t a = (weights[k] * (pixels[k] >> 24)) >> 16;
    if (colourAlpha != 256) a = (a * colourAlpha) >> 8;
    s.alpha += a;
    s.red += (pixels[k] >> 16 & 0xFF) * a;
    s.green += (pixels[k] >> 8 & 0xFF) * a;
    s.blue += (pixels[k] & 0xFF) * a;
  }
  return s;
}

// Premultiplied source-over in a 256 scale; r, g, b are the sampled (or tinted) channels.
uint32_t Over(uint32_t d, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  if (a > 250) return 0xFF000000u | r << 16 | g << 8 | b;
  const uint32_t da = d >> 24, ia = 256 - a;
  const uint32_t n = 256 - (((256 - da) * ia) >> 8);
  auto mix = [&](uint32_t dc, uint32_t c) { return ((((dc * da) >> 8) * ia + c * 256) / n) & 0xFF; };
  return (n - 1) << 24 | mix(d >> 16 & 0xFF, r) << 16 | mix(d >> 8 & 0xFF, g) << 8 | mix(d & 0xFF, b);
}

uint32_t Add(uint32_t d, const uint8_t* clamp, uint32_t r, uint32_t g, uint32_t b) {
  return (d & 0xFF000000u) | uint32_t(clamp[(d >> 16 & 0xFF) + r]) << 16 | uint32_t(clamp[(d >> 8 & 0xFF) + g]) << 8 |
         clamp[(d & 0xFF) + b];
}

}  // namespace

bool MemoryImage::RotatedBounds(float x, float y, const Rect& sourceRect, const Rect& clip, double angle,
                                DoubleRect* out, float centerX, float centerY) {
  const float turn = float(angle);
  const float c = std::cos(turn), s = std::sin(turn);
  const float w = float(sourceRect.mWidth), h = float(sourceRect.mHeight);
  const float corners[4][2] = {{-centerX, -centerY}, {w - centerX, -centerY}, {w - centerX, h - centerY},
                               {-centerX, h - centerY}};
  float minX = 10000000.0f, minY = 10000000.0f, maxX = -10000000.0f, maxY = -10000000.0f;
  for (const auto& corner : corners) {
    const float px = x + centerX + c * corner[0] + s * corner[1];
    const float py = y + centerY - s * corner[0] + c * corner[1];
    minX = std::min(minX, px);
    maxX = std::max(maxX, px);
    minY = std::min(minY, py);
    maxY = std::max(maxY, py);
  }
  const DoubleRect box = DoubleRect(minX, minY, double(maxX) - minX, double(maxY) - minY)
                             .Intersection(DoubleRect(clip.mX, clip.mY, clip.mWidth, clip.mHeight));
  if (box.mWidth <= 0 || box.mHeight <= 0) return false;
  *out = box;
  return true;
}

void MemoryImage::BlitF(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip,
                        const Color& color, int drawMode) {
  BlitRotated(source, x, y, sourceRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

void MemoryImage::BlitRotated(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip,
                              const Color& color, int drawMode, double angle, float centerX, float centerY) {
  Rect rect = sourceRect;
  source = ResolveAtlas(source, rect);
  // The box is walked without bounds tests: it must lie inside this image.
  DoubleRect box;
  if (!RotatedBounds(x, y, rect, clip.Intersection(Rect(0, 0, mWidth, mHeight)), angle, &box, centerX, centerY))
    return;
  auto* image = dynamic_cast<MemoryImage*>(source);
  if (!image) return;
  const bool additive = drawMode != 0;
  // Without an owning application there is no add-clamp table to add with.
  if (additive && !mOwnerApp) return;
  const uint8_t* clamp = additive ? mOwnerApp->AddClampTable() : nullptr;

  const int32_t cosF = TruncToInt(std::cos(angle) * 65536.0), sinF = TruncToInt(std::sin(angle) * 65536.0);
  const float c = float(std::cos(angle)), s = float(std::sin(angle));
  const int x0 = TruncToInt(box.mX), y0 = TruncToInt(box.mY), lastColumn = TruncToInt(box.mWidth - 1.0);
  const bool white = color == Color::White;
  const uint32_t ca = TableChannel(color.mAlpha);
  const uint32_t r = TableChannel(color.mRed), g = TableChannel(color.mGreen), b = TableChannel(color.mBlue);
  // Tinting scales the alpha weights only when blending.
  const uint32_t weightScale = white || additive ? 256 : ca;
  const uint32_t fr = r * ca / 255, fg = g * ca / 255, fb = b * ca / 255;
  uint32_t* bits = GetBits();
  const int pitch = image->mWidth;

  WithPixels(*image, [&](auto pixels) {
    for (int k = 0; k < box.mHeight; ++k) {
      const int row = y0 + k;
      const float dxr = float(x0) - centerX - x, dyr = float(row) - centerY - y;
      const int32_t uRow = TruncToInt((dxr * c - dyr * s + centerX) * 65536.0f);
      const int32_t vRow = TruncToInt((dyr * c + dxr * s + centerY) * 65536.0f);
      int first = 0, last = lastColumn;
      if (!NarrowColumns(uRow, cosF, rect.mWidth, false, first, last) ||
          !NarrowColumns(vRow, sinF, rect.mHeight, true, first, last) || first > last)
        continue;
      uint32_t* d = bits + ptrdiff_t(row) * mWidth + x0;
      int32_t u = uRow + first * cosF, v = vRow + first * sinF;
      for (int i = first; i <= last; ++i, u += cosF, v += sinF) {
        const ptrdiff_t index = ptrdiff_t(rect.mY + (v >> 16)) * pitch + rect.mX + (u >> 16);
        const Sample sample = Bilinear(pixels, index, pitch, u, v, weightScale);
        if (sample.alpha == 0) continue;
        uint32_t& pixel = d[i];
        if (!additive && white) {
          pixel = Over(pixel, sample.alpha, sample.red >> 8, sample.green >> 8, sample.blue >> 8);
        } else if (!additive) {
          pixel = Over(pixel, sample.alpha, (sample.red * (r + 1)) >> 16, ((sample.green >> 8) * (g + 1)) >> 8,
                       ((sample.blue >> 8) * (b + 1)) >> 8);
        } else if (white) {
          pixel = Add(pixel, clamp, sample.red >> 8, sample.green >> 8, sample.blue >> 8);
        } else {
          pixel = Add(pixel, clamp, ((sample.red >> 8) * fr) >> 8, (sample.green * fg) >> 16, (sample.blue * fb) >> 16);
        }
      }
    }
  });
  MarkBitsChanged();
}

}  // namespace Loom
