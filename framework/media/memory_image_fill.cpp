// Fills and lines drawn in software into a memory image's own pixels. Set-up is in doubles,
// the walks and the pixel arithmetic in integers.
#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/media/memory_image.h"
#include "framework/media/pixel_blend.h"
#include "framework/media/trunc_int.h"
#include "framework/shell/loom_app_base.h"
#include "imaging/ops/lane_rows.h"

namespace Loom {

namespace {

// The one-pixel line walk: plot(x, y) for every pixel from the start point on. The decision
// value starts either from the minor axis' fraction of the start point or from the integer rule.
// The walk stops as soon as a minor step would leave the end points' bounding box.
template <class Plot>
void WalkLine(double x1, double y1, double x2, double y2, bool fractionalStart, Plot plot) {
  const double minX = std::min(x1, x2), maxX = std::max(x1, x2);
  const double minY = std::min(y1, y2), maxY = std::max(y1, y2);
  double dx = x2 - x1, dy = y2 - y1;
  const bool xMajor = std::fabs(dx) > std::fabs(dy);
  double xs = x1, ys = y1, xe = x2, ye = y2;
  int minorStep = 1;
  if (xMajor ? dx < 0 : dy < 0) {
    std::swap(xs, xe);
    std::swap(ys, ye);
    dx = -dx;
    dy = -dy;
  }
  double& minorDiff = xMajor ? dy : dx;
  if (minorDiff < 0) {
    minorStep = -1;
    minorDiff = -minorDiff;
  }
  const double major = xMajor ? dx : dy;
  const double minor = minorDiff;

  int x = TruncToInt(xs), y = TruncToInt(ys);
  plot(x, y);
  const int straight = TruncToInt(minor * 2.0);
  const int diagonal = TruncToInt((minor - major) * 2.0);
  const double s = xMajor ? ys : xs;
  int decision = fractionalStart ? TruncToInt((s - TruncToInt(s)) * straight + TruncToInt(minor * 2.0 - major))
                                 : TruncToInt(minor * 2.0 - major);
  int& along = xMajor ? x : y;
  int& across = xMajor ? y : x;
  const double end = xMajor ? xe : ye;
  for (int counter = TruncToInt((xMajor ? xs : ys) + 1.0); counter <= end; ++counter) {
    along = counter;
    if (decision > 0) {
      across += minorStep;
      decision += diagonal;
      if (x < minX || x > maxX || y < minY || y > maxY) return;
    } else {
      decision += straight;
    }
    plot(x, y);
  }
}

}  // namespace

void MemoryImage::FillRect(const Rect& rect, const Color& color, int drawMode) {
  const uint32_t colour = color.ToInt();
  uint32_t* bits = GetBits();
  uint32_t* row = bits + (ptrdiff_t(rect.mY) * mWidth + rect.mX);
  if (color.mAlpha == 255) {
    const size_t width = size_t(std::max(rect.mWidth, 0));
    if (rect.mWidth == mWidth && rect.mHeight > 0) {
      // Whole rows are one run of pixels.
      quern::g::fill_row_32(row, width * size_t(rect.mHeight), colour);
    } else {
      for (int y = 0; y < rect.mHeight; ++y, row += mWidth) quern::g::fill_row_32(row, width, colour);
    }
  } else {
    const uint32_t a = uint32_t(color.mAlpha);
    for (int y = 0; y < rect.mHeight; ++y, row += mWidth)
      for (int x = 0; x < rect.mWidth; ++x) row[x] = CompositeOver(row[x], colour, a);
  }
  MarkBitsChanged();
}

void MemoryImage::ClearRect(const Rect& rect) {
  uint32_t* row = GetBits() + (ptrdiff_t(rect.mY) * mWidth + rect.mX);
  for (int y = 0; y < rect.mHeight; ++y, row += mWidth) std::fill_n(row, std::max(rect.mWidth, 0), 0u);
  MarkBitsChanged();
}

void MemoryImage::FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                        const uint8_t* coverage, int maskX, int maskY, int maskPitch, int extra) {
  const uint32_t colour = color.ToInt();
  const uint32_t alpha = uint32_t(color.mAlpha);
  uint32_t* bits = GetBits();
  for (int i = 0; i < count; ++i) {
    const Span& span = spans[i];
    uint32_t* d = bits + (ptrdiff_t(span.y) * mWidth + span.x);
    const uint8_t* m = coverage + (ptrdiff_t(span.y - maskY) * maskPitch + (span.x - maskX));
    for (int x = 0; x < span.width; ++x) {
      const uint32_t a = (alpha * (uint32_t(m[x]) + 1)) >> 8;
      if (a > 0) d[x] = CompositeOver(d[x], colour, a);
    }
  }
  MarkBitsChanged();
}

void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
  // Axis-aligned lines are one-pixel fills.
  if (y1 == y2) {
    const int left = TruncToInt(std::min(x1, x2));
    FillRect(Rect(left, TruncToInt(y1), TruncToInt(std::max(x1, x2)) - left + 1, TruncToInt((y2 - y1) + 1.0)), color,
             drawMode);
    return;
  }
  if (x1 == x2) {
    const int top = TruncToInt(std::min(y1, y2));
    FillRect(Rect(TruncToInt(x1), top, TruncToInt((x2 - x1) + 1.0), TruncToInt(std::max(y1, y2)) - top + 1), color,
             drawMode);
    return;
  }
  GetBits();
  if (drawMode == 0) {
    NormalDrawLine(x1, y1, x2, y2, color);
  } else if (drawMode == 1) {
    AdditiveDrawLine(x1, y1, x2, y2, color);
  }
  MarkBitsChanged();
}

void MemoryImage::DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
  if (y1 == y2 || x1 == x2) {
    DrawLine(x1, y1, x2, y2, color, drawMode);
    return;
  }
  GetBits();
  if (drawMode == 0) NormalDrawLineAA(x1, y1, x2, y2, color);
  MarkBitsChanged();
}

void MemoryImage::NormalDrawLine(double x1, double y1, double x2, double y2, const Color& color) {
  uint32_t* bits = GetBits();
  const uint32_t a = uint32_t(color.mAlpha);
  const uint32_t channels[3] = {uint32_t(color.mRed), uint32_t(color.mGreen), uint32_t(color.mBlue)};
  // Each channel of the plotted colour is scaled by 255/256, rounded: opaque white plots 254.
  uint32_t plotted = 0xFF000000u;
  for (int k = 0; k < 3; ++k) {
    const uint32_t c = a == 255 ? channels[k] : (channels[k] * a + 128) >> 8;
    plotted |= ((255 * c + 127) / 256) << (16 - 8 * k);
  }
  const int width = mWidth;
  if (a == 255) {
    WalkLine(x1, y1, x2, y2, true, [&](int x, int y) { bits[ptrdiff_t(y) * width + x] = plotted; });
    return;
  }
  // The destination is kept at (256 - a)/256, rounded, and its alpha replaced by 255.
  const uint32_t keep = 256 - a;
  WalkLine(x1, y1, x2, y2, true, [&](int x, int y) {
    uint32_t& d = bits[ptrdiff_t(y) * width + x];
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8)
      result |= ((((d >> shift & 0xFF) * keep + 127) >> 8) + (plotted >> shift & 0xFF)) << shift;
    d = result;
  });
}

void MemoryImage::AdditiveDrawLine(double x1, double y1, double x2, double y2, const Color& color) {
  // Without an owning application there is no add-clamp table to add with.
  if (!mOwnerApp) return;
  const uint8_t* clamp = mOwnerApp->AddClampTable();
  uint32_t* bits = GetBits();
  const uint32_t a = TableChannel(color.mAlpha);
  const uint32_t add[3] = {TableChannel(color.mBlue) * a / 255, TableChannel(color.mGreen) * a / 255,
                           TableChannel(color.mRed) * a / 255};
  const int width = mWidth;
  WalkLine(x1, y1, x2, y2, false, [&](int x, int y) {
    uint32_t& d = bits[ptrdiff_t(y) * width + x];
    uint32_t result = 0xFF000000u;
    for (int k = 0; k < 3; ++k) result |= uint32_t(clamp[(d >> (8 * k) & 0xFF) + add[k]]) << (8 * k);
    d = result;
  });
}

void MemoryImage::NormalDrawLineAA(double x1, double y1, double x2, double y2, const Color& color) {
  uint32_t* bits = GetBits();
  int X0 = TruncToInt(x1), Y0 = TruncToInt(y1), X1 = TruncToInt(x2), Y1 = TruncToInt(y2);
  double xs = x1, ys = y1, xe = x2, ye = y2;
  // The line runs downwards.
  if (Y0 > Y1) {
    std::swap(X0, X1);
    std::swap(Y0, Y1);
    std::swap(xs, xe);
    std::swap(ys, ye);
  }
  int ix = X1 - X0;
  const bool leftwards = ix < 0;
  const int xdir = leftwards ? -1 : 1;
  if (leftwards) ix = -ix;
  const int iy = Y1 - Y0;
  const double ey = ye - ys;
  const double ex = leftwards ? -(xe - xs) : xe - xs;

  const uint32_t colour = color.ToInt();
  const bool opaque = color.mAlpha == 255;
  const uint32_t alphaPlusOne = uint32_t(color.mAlpha) + 1;
  const int width = mWidth, height = mHeight;
  // Pixels the walk would put outside the image are skipped: a line inside the image whose
  // fractional ends fall back within one row or column can step one past its last row or column.
  auto plot = [&](int x, int y, uint32_t w) {
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    uint32_t& d = bits[ptrdiff_t(y) * width + x];
    d = CompositeOver(d, colour, opaque ? w : (alphaPlusOne * w) >> 8);
  };

  // 16.16 accumulator; a carry past 65536 (compared unsigned) is one step on the minor axis.
  uint32_t e = uint32_t(TruncToInt64(std::fabs(xs - X0) * std::fabs(ys - Y0) * 65536.0));
  int x = X0, y = Y0;
  if (ix >= iy) {
    // Clamped: a nearly vertical pair of ends in one column gives a gradient beyond any integer.
    const uint32_t g = uint32_t(TruncToInt64(ey / ex * 65536.0));
    plot(x, y, 255 - ((e >> 8) & 255));
    for (int i = 1; i < ix; ++i) {
      e += g;
      if (e >= 65536) {
        ++y;
        e &= 0xFFFF;
      }
      x += xdir;
      plot(x, y, 255 - (e >> 8));
      if (y < height - 1) plot(x, y + 1, e >> 8);
    }
  } else {
    const uint32_t g = uint32_t(TruncToInt64(ex / ey * 65536.0));
    plot(x, y, 255 - ((e >> 8) & 255));
    for (int i = 1; i < iy; ++i) {
      e += g;
      if (e >= 65536) {
        x += xdir;
        e &= 0xFFFF;
      }
      ++y;
      plot(x, y, 255 - (e >> 8));
      if (x + xdir >= 0 && x + xdir < width) plot(x + xdir, y, e >> 8);
    }
  }
  plot(X1, Y1, 255 - (e >> 8));
}

}  // namespace Loom
