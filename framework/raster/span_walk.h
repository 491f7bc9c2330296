#pragma once
// The walk every span-fill routine shares: sort by y, 16.16 edge and pixel steps from 2^48
// reciprocals, prestep to integer sample points, then the upper and lower half row by row.
// Signed overflow is undefined here, so every wrapping step is done in uint32_t/uint64_t.
#include <climits>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "framework/raster/triangle_rasterizer.h"

namespace TriangleRasterizer {

// The rectangle DrawStrip clips to (inclusive pixel bounds). A degenerate edge can wrap its x step
// and push a span far outside; the walk keeps rows and spans inside this rectangle. When no strip
// is being drawn it is unbounded, and routines called on their own are not clamped.
struct SpanClip {
  int32_t left = INT32_MIN;
  int32_t top = INT32_MIN;
  int32_t right = INT32_MAX;
  int32_t bottom = INT32_MAX;
};
SpanClip& CurrentSpanClip();

namespace fixed {

inline int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
// (a x b) >> 16 of the 64-bit product, low 32 bits.
inline int32_t MulShift16(int32_t a, int32_t b) { return int32_t(uint32_t(uint64_t(int64_t(a) * int64_t(b) >> 16))); }
// Bits 32-63 of the product modulo 2^64.
inline int32_t Hi(int64_t a, int64_t b) { return int32_t(uint32_t((uint64_t(a) * uint64_t(b)) >> 32)); }
// Smallest integer not below a 16.16 value.
inline int32_t Ceil(int32_t y) { return Add(y, 0xFFFF) >> 16; }
inline int64_t Reciprocal(int64_t delta) { return (int64_t(1) << 48) / delta; }

}  // namespace fixed

// Copies of the three records with their colour channels scaled by the tint, once per triangle:
// the caller reuses the records for the rest of a fan.
inline void TintedCopies(const SpanVertex* records, const SpanTint& tint, SpanVertex* copies) {
  const uint32_t factor[4] = {uint32_t(tint.alpha), uint32_t(tint.red), uint32_t(tint.green), uint32_t(tint.blue)};
  for (int k = 0; k < 3; ++k) {
    copies[k] = records[k];
    int32_t* channel[4] = {&copies[k].alpha, &copies[k].red, &copies[k].green, &copies[k].blue};
    for (int i = 0; i < 4; ++i) *channel[i] = int32_t((uint32_t(*channel[i]) * factor[i]) >> 8);
  }
}

// An Op with Row(pixel, count, values, steps) draws a whole span itself, leaving values where
// the per-pixel steps would.
template <class Op, class = void>
struct DrawsRows : std::false_type {};
template <class Op>
struct DrawsRows<Op, std::void_t<decltype(&Op::Row)>> : std::true_type {};

// Walks one triangle. Op carries the interpolants kFirst to kFirst + kCount - 1 of SpanVertex
// (2-5 the colour channels, 6-7 u and v) besides x, and is called as op(pixel, values).
template <class Op>
void WalkTriangle(const SpanVertex* records, void* destination, int32_t pitch, Op& op) {
  using Pixel = typename Op::Pixel;
  constexpr int kFirst = Op::kFirst;
  constexpr int kCount = Op::kCount;
  constexpr int kSlots = kCount > 0 ? kCount : 1;
  using namespace fixed;

  auto field = [](const SpanVertex* v, int i) { return reinterpret_cast<const int32_t*>(v)[i]; };

  const SpanVertex* a = &records[0];
  const SpanVertex* b = &records[1];
  const SpanVertex* c;
  if (a->y > b->y) std::swap(a, b);
  if (b->y > records[2].y) {
    c = b;
    b = &records[2];
  } else {
    c = &records[2];
  }
  if (a->y > b->y) std::swap(a, b);

  const int32_t first = Ceil(a->y);
  const int32_t mid = Ceil(b->y);
  const int32_t last = Ceil(c->y);
  if (first >= last) return;

  // The long edge, top to bottom.
  const int64_t inv = Reciprocal(int64_t(c->y) - int64_t(a->y));
  int32_t dx = Hi(inv, Sub(c->x, a->x));
  int32_t dq[kSlots] = {};
  for (int k = 0; k < kCount; ++k) dq[k] = Hi(inv, Sub(field(c, kFirst + k), field(a, kFirst + k)));

  // The long edge at the middle vertex's y decides the side and the span width there.
  const int32_t toMiddle = Sub(b->y, a->y);
  const int32_t xm = Add(a->x, MulShift16(dx, toMiddle));
  if (xm == b->x) return;
  const bool longLeft = xm < b->x;
  const int64_t invw = Reciprocal(int64_t(b->x) - int64_t(xm));
  int32_t step[kSlots] = {};
  for (int k = 0; k < kCount; ++k) {
    const int32_t atMiddle = Add(field(a, kFirst + k), MulShift16(dq[k], toMiddle));
    step[k] = Hi(invw, int64_t(field(b, kFirst + k)) - int64_t(atMiddle));
  }

  const int32_t pre = Sub(int32_t(uint32_t(first) << 16), a->y);
  int32_t longX = Add(a->x, MulShift16(dx, pre));
  int32_t longQ[kSlots] = {};
  for (int k = 0; k < kCount; ++k) longQ[k] = Add(field(a, kFirst + k), MulShift16(dq[k], pre));

  // The pitch in whole pixels; negative pitches step back, as the 32-bit row arithmetic did.
  const int32_t rowBytes = int32_t((uint32_t(pitch) / sizeof(Pixel)) * sizeof(Pixel));
  char* row = static_cast<char*>(destination) + int64_t(first) * rowBytes;
  const SpanClip clip = CurrentSpanClip();

  auto fillRows = [&](int32_t y, int32_t end, int32_t shortX, int32_t shortStep) {
    for (; y < end; ++y) {
      const int32_t xl = longLeft ? longX : shortX;
      const int32_t xr = longLeft ? shortX : longX;
      uint32_t x0 = (uint32_t(xl) + 0xFFFF) & 0xFFFF0000u;
      const int32_t count = int32_t(((uint32_t(xr) + 0xFFFF) & 0xFFFF0000u) - x0) >> 16;
      if (count > 0 && y >= clip.top && y <= clip.bottom) {
        int64_t begin = int32_t(x0) >> 16;
        int64_t end = begin + count;
        if (begin < clip.left) begin = clip.left;
        if (end > int64_t(clip.right) + 1) end = int64_t(clip.right) + 1;
        if (end > begin) {
          x0 = uint32_t(begin) << 16;
          const int32_t fromLong = Sub(int32_t(x0), longX);
          int32_t q[kSlots] = {};
          for (int k = 0; k < kCount; ++k) q[k] = Add(longQ[k], MulShift16(step[k], fromLong));
          Pixel* p = reinterpret_cast<Pixel*>(row) + begin;
          if constexpr (DrawsRows<Op>::value) {
            op.Row(p, end - begin, q, step);
          } else {
            for (int64_t n = end - begin; n > 0; --n, ++p) {
              op(p, q);
              for (int k = 0; k < kCount; ++k) q[k] = Add(q[k], step[k]);
            }
          }
        }
      }
      longX = Add(longX, dx);
      for (int k = 0; k < kCount; ++k) longQ[k] = Add(longQ[k], dq[k]);
      shortX = Add(shortX, shortStep);
      row += rowBytes;
    }
  };

  if (mid > first) {
    const int64_t inv1 = Reciprocal(int64_t(b->y) - int64_t(a->y));
    const int32_t sx = Hi(inv1, Sub(b->x, a->x));
    fillRows(first, mid, Add(a->x, MulShift16(sx, pre)), sx);
  }
  if (last > mid) {
    const int64_t inv2 = Reciprocal(int64_t(c->y) - int64_t(b->y));
    const int32_t sx2 = Hi(inv2, Sub(c->x, b->x));
    const int32_t preMid = Sub(int32_t(uint32_t(mid) << 16), b->y);
    fillRows(mid, last, Add(b->x, MulShift16(sx2, preMid)), sx2);
  }
}

// Walks one triangle, its vertex colours first scaled by the tint on copies when kTinted.
template <bool kTinted, class Op>
void WalkColoured(const SpanVertex* records, const SpanTint* tint, void* destination, int32_t pitch, Op& op) {
  if (!kTinted) {
    WalkTriangle(records, destination, pitch, op);
    return;
  }
  SpanVertex tinted[3];
  TintedCopies(records, *tint, tinted);
  WalkTriangle(tinted, destination, pitch, op);
}

}  // namespace TriangleRasterizer
