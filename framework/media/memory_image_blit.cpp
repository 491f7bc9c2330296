// Copies of another memory image's rectangle onto a memory image at an integer position:
// alpha blended (tinted, or through the source's run-length table onto an opaque destination)
// or added with saturation, optionally mirrored left to right.
#include <algorithm>

#include "framework/media/blit_source.h"
#include "framework/media/memory_image.h"
#include "framework/media/pixel_blend.h"
#include "framework/shell/loom_app_base.h"
#include "imaging/ops/lane_rows.h"

namespace Loom {

namespace {

// Where the blit's rows meet: destination from dest (written in direction step), source from
// index first of a source row pitch wide.
struct BlitRows {
  uint32_t* dest;
  int destPitch;
  int step;
  ptrdiff_t first;
  int sourcePitch;
  int width;
  int height;
};

template <class Source, class PixelOp>
void ForEachPixel(const BlitRows& rows, Source source, PixelOp op) {
  for (int y = 0; y < rows.height; ++y) {
    uint32_t* d = rows.dest + ptrdiff_t(y) * rows.destPitch;
    const ptrdiff_t k = rows.first + ptrdiff_t(y) * rows.sourcePitch;
    for (int x = 0; x < rows.width; ++x, d += rows.step) op(*d, source[k + x]);
  }
}

// The alpha composite with a per-source-pixel alpha and colour rule.
template <class Source, class Mix>
void BlendPerPixel(const BlitRows& rows, Source source, Mix mix) {
  ForEachPixel(rows, source, [mix](uint32_t& d, uint32_t s) {
    const uint32_t a = mix.Alpha(s);
    if (a == 0) return;
    const uint32_t newA = CompositeAlpha(d >> 24, a);
    const uint32_t sw = SourceWeight(a, newA);
    d = newA << 24 | mix.Colour(d, s, sw, 256 - sw);
  });
}

struct Untinted {
  uint32_t Alpha(uint32_t s) const { return s >> 24; }
  uint32_t Colour(uint32_t d, uint32_t s, uint32_t sw, uint32_t dw) const { return LerpLanes(d, s, sw, dw); }
};

// r = g = b: the source's red-blue lane is scaled in one multiply.
struct GreyTint {
  uint32_t r, ca;
  uint32_t Alpha(uint32_t s) const { return ((s >> 24) * ca) / 255; }
  uint32_t Colour(uint32_t d, uint32_t s, uint32_t sw, uint32_t dw) const {
    const uint32_t rb =
        (((d & kRedBlueLane) * dw >> 8) + ((((s & kRedBlueLane) * r >> 8) & kRedBlueLane) * sw >> 8)) & kRedBlueLane;
    const uint32_t g = (((d & kGreenLane) * dw >> 8) + ((s & kGreenLane) * sw * r >> 16)) & kGreenLane;
    return rb | g;
  }
};

struct ColourTint {
  uint32_t r, g, b, ca;
  uint32_t Alpha(uint32_t s) const { return ((s >> 24) * ca) / 255; }
  uint32_t Colour(uint32_t d, uint32_t s, uint32_t sw, uint32_t dw) const {
    const uint32_t red = (((d & 0xFF0000u) * dw >> 8) + ((((s & 0xFF0000u) * sw) >> 8) * r >> 8)) & 0xFF0000u;
    const uint32_t green = (((d & 0xFF00u) * dw >> 8) + ((s & 0xFF00u) * sw * g >> 16)) & 0xFF00u;
    const uint32_t blue = (((d & 0xFFu) * dw >> 8) + ((s & 0xFFu) * sw * b >> 16)) & 0xFFu;
    return red | green | blue;
  }
};

// Onto an opaque destination without tint, a run at a time: opaque runs are copied, clear runs
// skipped and only translucent runs blended. The destination stays opaque.
template <int Step, class Source>
void RunLengthRows(const BlitRows& rows, Source source, const uint8_t* runs) {
  for (int y = 0; y < rows.height; ++y) {
    uint32_t* d = rows.dest + ptrdiff_t(y) * rows.destPitch;
    ptrdiff_t k = rows.first + ptrdiff_t(y) * rows.sourcePitch;
    for (int left = rows.width; left > 0;) {
      const int n = std::min(int(runs[k]), left);
      const uint32_t alpha = source[k] >> 24;
      if (alpha == 255) {
        for (int i = 0; i < n; ++i) d[i * Step] = source[k + i];
      } else if (alpha != 0) {
        for (int i = 0; i < n; ++i) {
          const uint32_t s = source[k + i];
          const uint32_t a = s >> 24;
          d[i * Step] = LerpLanes(d[i * Step], s, a, 256 - a) | 0xFF000000u;
        }
      }
      d += n * Step;
      k += n;
      left -= n;
    }
  }
}

// Straight pixels left to right need no runs: the vector rows tell the three kinds apart a
// group at a time, with the same rule.
void RunLengthBlit(const BlitRows& rows, DirectPixels source, const uint8_t* runs) {
  if (rows.step > 0) {
    for (int y = 0; y < rows.height; ++y)
      quern::g::draw_row_lanes_onto_opaque(rows.dest + ptrdiff_t(y) * rows.destPitch,
                                           source.bits + rows.first + ptrdiff_t(y) * rows.sourcePitch, rows.width);
  } else {
    RunLengthRows<-1>(rows, source, runs);
  }
}

// Untinted onto a destination of any alpha: straight pixels left to right through the vector row.
template <class Source>
void UntintedBlit(const BlitRows& rows, Source source) {
  BlendPerPixel(rows, source, Untinted{});
}

void UntintedBlit(const BlitRows& rows, DirectPixels source) {
  if (rows.step < 0) {
    BlendPerPixel(rows, source, Untinted{});
    return;
  }
  for (int y = 0; y < rows.height; ++y)
    quern::g::draw_row_lanes_straight(rows.dest + ptrdiff_t(y) * rows.destPitch,
                                      source.bits + rows.first + ptrdiff_t(y) * rows.sourcePitch, rows.width);
}

template <class Source>
void RunLengthBlit(const BlitRows& rows, Source source, const uint8_t* runs) {
  if (rows.step < 0) {
    RunLengthRows<-1>(rows, source, runs);
  } else {
    RunLengthRows<1>(rows, source, runs);
  }
}

// The additive addends of one source pixel, scaled by the colour factors (out of 255) and, for a
// source with translucent pixels, by its alpha; each destination channel then saturates.
struct Addends {
  uint32_t red, green, blue;
};

template <bool Tinted, bool Weighted>
struct AddRule {
  uint32_t fr, fg, fb;
  Addends operator()(uint32_t s) const {
    const uint32_t sa = s >> 24, sr = s >> 16 & 0xFF, sg = s >> 8 & 0xFF, sb = s & 0xFF;
    if (!Tinted && !Weighted) return {sr, sg, sb};
    if (!Tinted) return {(sr * sa) >> 8, (sg * sa) >> 8, (sb * sa) >> 8};
    if (!Weighted) return {(fr * sr) >> 8, (sg * fg) >> 8, (fb * sb) >> 8};
    return {(fr * sr * sa) >> 16, (sa * sg * fg) >> 16, (sa * ((fb * sb) >> 8)) >> 8};
  }
};

template <class Source, class Rule>
void AddRows(const BlitRows& rows, Source source, Rule rule, const uint8_t* clamp) {
  ForEachPixel(rows, source, [rule, clamp](uint32_t& d, uint32_t s) {
    const Addends add = rule(s);
    d = (d & 0xFF000000u) | uint32_t(clamp[(d >> 16 & 0xFF) + add.red]) << 16 |
        uint32_t(clamp[(d >> 8 & 0xFF) + add.green]) << 8 | clamp[(d & 0xFF) + add.blue];
  });
}

}  // namespace

void MemoryImage::Blit(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) {
  BlitInMode_(source, x, y, sourceRect, color, drawMode, false);
}

void MemoryImage::BlitMirrored(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                               int drawMode) {
  BlitInMode_(source, x, y, sourceRect, color, drawMode, true);
}

void MemoryImage::BlitInMode_(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode,
                              bool mirror) {
  Rect rect = sourceRect;
  source = ResolveAtlas(source, rect);
  if (drawMode == 0) {
    NormalBlit(source, x, y, rect, color, mirror);
  } else if (drawMode == 1) {
    AdditiveBlit(source, x, y, rect, color, mirror);
  }
}

void MemoryImage::NormalBlit(Image* source, int x, int y, const Rect& sourceRect, const Color& color, bool mirror) {
  Rect rect = sourceRect;
  source = ResolveAtlas(source, rect);
  const Rect clipped = Rect(x, y, rect.mWidth, rect.mHeight).Intersection(Rect(0, 0, mWidth, mHeight));
  if (clipped.mWidth < 1 || clipped.mHeight < 1) return;
  auto* image = dynamic_cast<MemoryImage*>(source);
  if (!image) return;

  uint32_t* bits = GetBits();
  // A mirrored row is written right to left; the source is always read left to right.
  const int firstColumn = mirror ? clipped.mX + clipped.mWidth - 1 : clipped.mX;
  const BlitRows rows{bits + (ptrdiff_t(clipped.mY) * mWidth + firstColumn),
                      mWidth,
                      mirror ? -1 : 1,
                      ptrdiff_t(rect.mY + clipped.mY - y) * image->mWidth + (rect.mX + clipped.mX - x),
                      image->mWidth,
                      clipped.mWidth,
                      clipped.mHeight};

  if (!mHasAlpha && !mHasTrans && color == Color::White) {
    const uint8_t* runs = image->GetRLAlphaData();
    WithPixels(*image, [&](auto pixels) { RunLengthBlit(rows, pixels, runs); });
  } else if (color == Color::White && image == this) {
    // A row read after its left part was drawn: one pixel at a time, as always.
    WithPixels(*image, [&](auto pixels) { BlendPerPixel(rows, pixels, Untinted{}); });
  } else if (color == Color::White) {
    WithPixels(*image, [&](auto pixels) { UntintedBlit(rows, pixels); });
  } else if (color.mRed == color.mGreen && color.mRed == color.mBlue) {
    const GreyTint tint{uint32_t(color.mRed), uint32_t(color.mAlpha)};
    WithPixels(*image, [&](auto pixels) { BlendPerPixel(rows, pixels, tint); });
  } else {
    const ColourTint tint{uint32_t(color.mRed), uint32_t(color.mGreen), uint32_t(color.mBlue),
                          uint32_t(color.mAlpha)};
    WithPixels(*image, [&](auto pixels) { BlendPerPixel(rows, pixels, tint); });
  }
  MarkBitsChanged();
}

void MemoryImage::AdditiveBlit(Image* source, int x, int y, const Rect& sourceRect, const Color& color, bool mirror) {
  Rect rect = sourceRect;
  source = ResolveAtlas(source, rect);
  auto* image = dynamic_cast<MemoryImage*>(source);
  // Without an owning application there is no add-clamp table to add with.
  if (!image || !mOwnerApp) return;
  const uint8_t* clamp = mOwnerApp->AddClampTable();

  uint32_t* bits = GetBits();
  const BlitRows rows{bits + (ptrdiff_t(y) * mWidth + (mirror ? x + rect.mWidth - 1 : x)),
                      mWidth,
                      mirror ? -1 : 1,
                      ptrdiff_t(rect.mY) * image->mWidth + rect.mX,
                      image->mWidth,
                      rect.mWidth,
                      rect.mHeight};
  const uint32_t ca = TableChannel(color.mAlpha);
  const uint32_t fr = TableChannel(color.mRed) * ca / 255, fg = TableChannel(color.mGreen) * ca / 255,
                 fb = TableChannel(color.mBlue) * ca / 255;
  const bool tinted = color != Color::White;
  const bool weighted = image->mHasAlpha;
  WithPixels(*image, [&](auto pixels) {
    if (tinted && weighted) {
      AddRows(rows, pixels, AddRule<true, true>{fr, fg, fb}, clamp);
    } else if (tinted) {
      AddRows(rows, pixels, AddRule<true, false>{fr, fg, fb}, clamp);
    } else if (weighted) {
      AddRows(rows, pixels, AddRule<false, true>{}, clamp);
    } else {
      AddRows(rows, pixels, AddRule<false, false>{}, clamp);
    }
  });
  MarkBitsChanged();
}

}  // namespace Loom
