// Blits scaled to a destination rectangle: nearest samples, or a separable filter (box when
// shrinking, linear when enlarging) with weights out of 257 across and 256 down.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/media/blit_source.h"
#include "framework/media/memory_image.h"
#include "framework/media/pixel_blend.h"
#include "framework/media/trunc_int.h"
#include "platform/vector_isa.h"

namespace Loom {

namespace {

// One filter cell: blue, green, red, alpha accumulators.
struct Cell {
  uint32_t c[4];
  void Add(const Cell& other, uint32_t weight) {
    for (int k = 0; k < 4; ++k) c[k] += other.c[k] * weight;
  }
  void AddPixel(uint32_t pixel, uint32_t weight) {
    for (int k = 0; k < 4; ++k) c[k] += (pixel >> (8 * k) & 0xFF) * weight;
  }
};

// A grid of cells with rows `width` cells apart; weights aimed outside it are dropped, so a
// source rectangle reaching past the image cannot write past the buffer.
struct Grid {
  int width, height;
  std::vector<Cell> cells;
  Grid(int w, int h) : width(w), height(h), cells(size_t(w) * h, Cell{{0, 0, 0, 0}}) {}
  Cell* Row(int y) { return y >= 0 && y < height ? &cells[size_t(y) * width] : nullptr; }
  Cell* At(int y, int x) {
    Cell* row = Row(y);
    return row && x >= 0 && x < width ? row + x : nullptr;
  }
};

// The two pieces of a shrinking box filter: destination cell b (and e when the span [p, p + scale]
// crosses into it) with weights out of `full`.
struct BoxSplit {
  int b, e;
  uint32_t wb, we;
};

BoxSplit Box(double p, double scale, double full) {
  const int b = TruncToInt(std::floor(p)), e = TruncToInt(std::floor(p + scale));
  if (b == e) return {b, e, uint32_t(TruncToInt(scale * full)), 0};
  return {b, e, uint32_t(TruncToInt((e - p) * full)), uint32_t(TruncToInt((p + scale - e) * full))};
}

// A source column's share of one cell of a filtered row.
struct ColumnTap {
  int column, cell;
  uint32_t weight;
};

template <class Source>
void AddTaps(Cell* cells, Source pixels, ptrdiff_t first, const std::vector<ColumnTap>& taps) {
  for (const ColumnTap& t : taps) cells[t.cell].AddPixel(pixels[first + t.column], t.weight);
}

#if defined(PLATFORM_VECTOR_AVX2)
// The four channels of a pixel in one multiply.
PLATFORM_AVX2 void AddTapsX4(Cell* cells, const uint32_t* pixels, const std::vector<ColumnTap>& taps) {
  for (const ColumnTap& t : taps) {
    const __m128i pixel = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(pixels[t.column])));
    __m128i* cell = reinterpret_cast<__m128i*>(cells[t.cell].c);
    _mm_storeu_si128(cell, _mm_add_epi32(_mm_loadu_si128(cell),
                                         _mm_mullo_epi32(pixel, _mm_set1_epi32(int(t.weight)))));
  }
}
#endif

void AddTaps(Cell* cells, DirectPixels pixels, ptrdiff_t first, const std::vector<ColumnTap>& taps) {
#if defined(PLATFORM_VECTOR_AVX2)
  static const bool wide = platform::best_vector_isa() >= platform::VectorIsa::kAvx2;
  if (wide) {
    AddTapsX4(cells, pixels.bits + first, taps);
    return;
  }
#endif
  AddTaps<DirectPixels>(cells, pixels, first, taps);
}

double EnlargeStep(double sourceSize, int destSize) {
  return destSize == 1 ? sourceSize / destSize : (sourceSize - 1) / (destSize - 1);
}

}  // namespace

bool MemoryImage::StretchedClip(const Rect& source, const Rect& clip, const Rect& dest, DoubleRect* sourceOut,
                                Rect* destOut) {
  const Rect c = dest.Intersection(clip);
  *destOut = c;
  // An empty destination has no scale.
  if (dest.mWidth <= 0 || dest.mHeight <= 0) return false;
  const double rx = double(source.mWidth) / dest.mWidth, ry = double(source.mHeight) / dest.mHeight;
  *sourceOut = DoubleRect(rx * (c.mX - dest.mX) + source.mX, ry * (c.mY - dest.mY) + source.mY,
                          source.mWidth + rx * (c.mWidth - dest.mWidth), source.mHeight + ry * (c.mHeight - dest.mHeight));
  return sourceOut->mWidth > 0 && sourceOut->mHeight > 0;
}

void MemoryImage::BlitStretched(Image* source, const Rect& dest, const Rect& sourceRect, const Rect& clip,
                                const Color& color, int drawMode, bool fast) {
  Rect rect = sourceRect;
  source = ResolveAtlas(source, rect);
  DoubleRect from;
  Rect to;
  // Both bodies write every pixel of the clipped destination: it must lie inside this image.
  if (!StretchedClip(rect, clip.Intersection(Rect(0, 0, mWidth, mHeight)), dest, &from, &to)) return;
  if (fast) {
    FastStretchBlit(source, to, from, color, drawMode);
  } else {
    SlowStretchBlit(source, to, from, color, drawMode);
  }
}

void MemoryImage::FastStretchBlit(Image* source, const Rect& dest, const DoubleRect& sourceRect, const Color& color,
                                  int /*drawMode*/) {
  auto* image = dynamic_cast<MemoryImage*>(source);
  if (!image) return;
  if (color == Color::White && dest.mWidth > 0 && dest.mHeight > 0) {
    const uint32_t* from = image->GetBits();
    uint32_t* bits = GetBits();
    const double stepX = sourceRect.mWidth / dest.mWidth, stepY = sourceRect.mHeight / dest.mHeight;
    // The accumulated positions can round past the source's last column or row.
    const int left = std::max(0, TruncToInt(std::floor(sourceRect.mX)));
    const int right = std::min(image->mWidth, TruncToInt(std::ceil(sourceRect.mX + sourceRect.mWidth))) - 1;
    const int top = std::max(0, TruncToInt(std::floor(sourceRect.mY)));
    const int bottom = std::min(image->mHeight, TruncToInt(std::ceil(sourceRect.mY + sourceRect.mHeight))) - 1;
    if (from && left <= right && top <= bottom) {
      double sy = sourceRect.mY;
      for (int i = 0; i < dest.mHeight; ++i, sy += stepY) {
        const uint32_t* row = from + ptrdiff_t(std::clamp(TruncToInt(sy), top, bottom)) * image->mWidth;
        uint32_t* d = bits + ptrdiff_t(dest.mY + i) * mWidth + dest.mX;
        double sx = sourceRect.mX;
        for (int j = 0; j < dest.mWidth; ++j, sx += stepX) {
          const uint32_t s = row[std::clamp(TruncToInt(sx), left, right)];
          const uint32_t a = s >> 24;
          if (a == 0) continue;
          const uint32_t newA = CompositeAlpha(d[j] >> 24, a);
          const uint32_t sw = SourceWeight(a, newA);
          d[j] = newA << 24 | LerpLanes(d[j], s, sw, 256 - sw);
        }
      }
    }
  }
  MarkBitsChanged();
}

void MemoryImage::SlowStretchBlit(Image* source, const Rect& dest, const DoubleRect& sourceRect,
                                  const Color& /*color*/, int drawMode) {
  auto* image = dynamic_cast<MemoryImage*>(source);
  if (!image || dest.mWidth <= 0 || dest.mHeight <= 0) return;
  const DoubleRect& s = sourceRect;
  int x0 = TruncToInt(std::floor(s.mX)), y0 = TruncToInt(std::floor(s.mY));
  int nw = TruncToInt(std::ceil(s.mX - x0 + s.mWidth)), nh = TruncToInt(std::ceil(s.mY - y0 + s.mHeight));
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  nw = std::min(nw, image->mWidth - x0);
  nh = std::min(nh, image->mHeight - y0);
  if (nw < 1 || nh < 1) return;
  const bool copy = drawMode == 3 && !(image->mPalette && image->mPaletteIndices);
  const int cw = dest.mWidth, ch = dest.mHeight;

  // Each source column's cells and weights are the same on every row: worked out once.
  std::vector<ColumnTap> taps;
  Grid across(cw + 4, nh);
  const auto tap = [&](int column, int cell, uint32_t weight) {
    if (cell >= 0 && cell < across.width) taps.push_back({column, cell, weight});
  };
  if (s.mWidth >= cw) {
    const double scale = cw / s.mWidth;
    for (int i = 0; i < nw; ++i) {
      const BoxSplit split = Box(scale * (x0 - s.mX) + 1 + scale * i, scale, 257);
      tap(i, split.b, split.wb);
      if (split.we) tap(i, split.e, split.we);
    }
  } else {
    const double step = EnlargeStep(s.mWidth, cw);
    for (int i = 1; i <= cw; ++i) {
      const double q = s.mX + step * (i - 1);
      // A step below zero (a source narrower than one pixel) or a source left of the image
      // would read outside the window.
      const int c = std::clamp(TruncToInt(q), x0, x0 + nw - 1);
      const uint32_t wl = std::min(uint32_t(TruncToInt((1 - (q - TruncToInt(q))) * 257)), 257u);
      tap(c - x0, i, wl);
      if (c + 1 < x0 + nw) tap(c - x0 + 1, i, 257 - wl);
    }
  }
  WithPixels(*image, [&](auto pixels) {
    for (int row = 0; row < nh; ++row) {
      const ptrdiff_t first = ptrdiff_t(y0 + row) * image->mWidth + x0;
      AddTaps(across.Row(row), pixels, first, taps);
    }
  });

  Grid down(cw + 4, ch + 4);
  if (s.mHeight >= ch) {
    const double scale = ch / s.mHeight;
    for (int i = 0; i < nh; ++i) {
      const BoxSplit split = Box(scale * (y0 - s.mY) + 1 + scale * i, scale, 256);
      const Cell* from = across.Row(i);
      for (const auto& part : {std::make_pair(split.b, split.wb), std::make_pair(split.e, split.we)}) {
        Cell* to = down.Row(part.first);
        if (!to || part.second == 0) continue;
        for (int x = 0; x < down.width; ++x) to[x].Add(from[x], part.second);
      }
    }
  } else {
    const double step = EnlargeStep(s.mHeight, ch);
    for (int i = 1; i <= ch; ++i) {
      const double q = (s.mY - TruncToInt(s.mY)) + step * (i - 1);
      const int r = std::clamp(TruncToInt(q), 0, nh - 1);
      const uint32_t wt = std::min<uint32_t>(256, uint32_t(std::max(0, TruncToInt((1 - (q - TruncToInt(q))) * 256))));
      const Cell* top = across.Row(r);
      const Cell* bottom = across.Row(r + 1 < nh ? r + 1 : r);
      Cell* to = down.Row(i);
      for (int x = 0; x < down.width; ++x) {
        to[x].Add(top[x], wt);
        to[x].Add(bottom[x], 256 - wt);
      }
    }
  }

  uint32_t* bits = GetBits();
  for (int i = 0; i < ch; ++i) {
    uint32_t* d = bits + ptrdiff_t(dest.mY + i) * mWidth + dest.mX;
    const Cell* cells = down.Row(i + 1) + 1;
    for (int j = 0; j < cw; ++j) {
      uint32_t v[4];
      for (int k = 0; k < 4; ++k) v[k] = std::min<uint32_t>(cells[j].c[k] >> 16, 255);
      const uint32_t a = v[3];
      if (copy) {
        d[j] = a << 24 | v[2] << 16 | v[1] << 8 | v[0];
        continue;
      }
      if (a == 0) continue;
      const uint32_t px = d[j], da = px >> 24;
      auto mix = [&](int shift, uint32_t c) { return ((((px >> shift) & 0xFF) * (256 - a)) >> 8) + ((c * a) >> 8); };
      d[j] = CompositeAlpha(da, a) << 24 | mix(16, v[2]) << 16 | mix(8, v[1]) << 8 | mix(0, v[0]);
    }
  }
  MarkBitsChanged();
}

}  // namespace Loom
