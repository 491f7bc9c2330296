#include "reference.h"

#include <algorithm>

namespace raster_reference {
namespace {

using TriangleRasterizer::SpanTexture;
using TriangleRasterizer::SpanVertex;

int32_t wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
// (a * b) >> 16 and bits 32-63 of the wrapped 64-bit product.
int32_t times16(int32_t a, int32_t b) { return wrap((int64_t(a) * b) >> 16); }
int32_t high(int64_t a, int64_t b) { return int32_t(uint32_t((uint64_t(a) * uint64_t(b)) >> 32)); }
int32_t ceil16(int32_t y) { return wrap(int64_t(y) + 0xFFFF) >> 16; }

uint32_t texel(const SpanTexture& t, uint32_t i) { return i < uint32_t(t.count) ? t.texels[i] : 0u; }

uint32_t point(const SpanTexture& t, uint32_t u, uint32_t v) { return texel(t, (v >> 16) * uint32_t(t.width) + (u >> 16)); }

uint32_t bilinear(const SpanTexture& t, uint32_t u, uint32_t v) {
  const int32_t su = int32_t(u - 0x8000), sv = int32_t(v - 0x8000);
  const uint32_t fu = uint32_t(su & 0xFFFE) + 1, fv = uint32_t(sv & 0xFFFE) + 1;
  const uint32_t index = uint32_t(sv >> 16) * uint32_t(t.width) + uint32_t(su >> 16);
  const uint32_t w = uint32_t(t.width);
  struct Tap {
    uint32_t texel, weight;
  } taps[4] = {{texel(t, index), ((0x10000 - fu) * (0x10000 - fv)) >> 16},
               {texel(t, index + 1), (fu * (0x10000 - fv)) >> 16},
               {texel(t, index + w), ((0x10000 - fu) * fv) >> 16},
               {texel(t, index + w + 1), (fu * fv) >> 16}};
  uint32_t sum[4] = {0, 0, 0, 0};
  for (const Tap& tap : taps) {
    const uint32_t aw = (tap.weight * (tap.texel >> 24)) >> 16;
    sum[0] += aw;
    for (int c = 1; c < 4; ++c) sum[c] += ((tap.texel >> (24 - 8 * c)) & 0xFF) * aw;
  }
  return sum[0] << 24 | (sum[1] >> 8) << 16 | (sum[2] >> 8) << 8 | (sum[3] >> 8);
}

uint32_t channel(uint32_t c, int i) { return (c >> (16 - 8 * i)) & 0xFF; }  // 0 red, 1 green, 2 blue

void store(Format f, uint8_t* p, uint32_t c) {
  switch (f) {
    case Format::k8888:
    case Format::k888:
      *reinterpret_cast<uint32_t*>(p) = 0xFF000000u | (c & 0xFFFFFF);
      break;
    case Format::k565:
      *reinterpret_cast<uint16_t*>(p) =
          uint16_t((channel(c, 0) >> 3) << 11 | (channel(c, 1) >> 2) << 5 | (channel(c, 2) >> 3));
      break;
    case Format::k555:
      *reinterpret_cast<uint16_t*>(p) =
          uint16_t((channel(c, 0) >> 3) << 10 | (channel(c, 1) >> 3) << 5 | (channel(c, 2) >> 3));
      break;
  }
}

void blend(Format f, uint8_t* p, uint32_t a, const uint32_t s[3]) {
  if (f == Format::k8888 || f == Format::k888) {
    const uint32_t d = *reinterpret_cast<uint32_t*>(p);
    uint32_t out = 0xFF000000u;
    if (f == Format::k8888) {
      const uint32_t da = d >> 24;
      const uint32_t A = 256 - (((256 - da) * (256 - a)) >> 8);
      if (A == 0) {
        *reinterpret_cast<uint32_t*>(p) = 0;
        return;
      }
      out = (A - 1) << 24;
      for (int i = 0; i < 3; ++i)
        out |= std::min(255u, (s[i] * 256 + ((channel(d, i) * da) >> 8) * (256 - a)) / A) << (16 - 8 * i);
    } else {
      for (int i = 0; i < 3; ++i) out |= (s[i] + ((channel(d, i) * (255 - a)) >> 8)) << (16 - 8 * i);
    }
    *reinterpret_cast<uint32_t*>(p) = out;
    return;
  }
  const uint32_t d = *reinterpret_cast<uint16_t*>(p);
  const uint32_t ia = (255 - a) >> 3;
  const bool six = f == Format::k565;
  const int greenBits = six ? 6 : 5, redShift = six ? 11 : 10;
  const uint32_t r = (d >> redShift) & 0x1F, g = (d >> 5) & ((1u << greenBits) - 1), b = d & 0x1F;
  const uint32_t sum = (((r * ia) >> 5) + (s[0] >> 3)) << redShift | (((g * ia) >> 5) + (s[1] >> (8 - greenBits))) << 5 |
                       (((b * ia) >> 5) + (s[2] >> 3));
  *reinterpret_cast<uint16_t*>(p) = uint16_t(sum);
}

void shade(const Routine& r, uint8_t* p, const SpanTexture& t, uint32_t u, uint32_t v) {
  const uint32_t c = r.bilinear ? bilinear(t, u, v) : point(t, u, v);
  if (!r.blend) return store(r.format, p, c);
  const uint32_t a = c >> 24;
  if (a <= 8) return;
  if (a >= 240) return store(r.format, p, c);
  uint32_t s[3];
  for (int i = 0; i < 3; ++i) s[i] = r.bilinear ? channel(c, i) : (channel(c, i) * a) >> 8;
  blend(r.format, p, a, s);
}

}  // namespace

Routine RoutineOf(int index) {
  static const Format formats[4] = {Format::k8888, Format::k888, Format::k565, Format::k555};
  return Routine{formats[index >> 5], (index & 1) != 0, (index & 8) != 0};
}

const char* FormatName(Format f) {
  switch (f) {
    case Format::k8888: return "8888";
    case Format::k888: return "888";
    case Format::k565: return "565";
    default: return "555";
  }
}

int PixelSize(Format f) { return f == Format::k565 || f == Format::k555 ? 2 : 4; }

void FillTriangle(const Routine& r, const SpanVertex* rec, void* destination, int32_t pitch, const SpanTexture& t) {
  // Stable sort by y: of equal y, the earlier record comes first.
  const SpanVertex* v[3] = {&rec[0], &rec[1], &rec[2]};
  std::stable_sort(v, v + 3, [](const SpanVertex* a, const SpanVertex* b) { return a->y < b->y; });
  const SpanVertex &top = *v[0], &middle = *v[1], &bottom = *v[2];
  const int32_t first = ceil16(top.y), mid = ceil16(middle.y), last = ceil16(bottom.y);
  if (first == last) return;

  const int64_t inv = (int64_t(1) << 48) / (int64_t(bottom.y) - top.y);
  const int32_t dx = high(inv, wrap(int64_t(bottom.x) - top.x));
  const int32_t du = high(inv, wrap(int64_t(bottom.u) - top.u));
  const int32_t dv = high(inv, wrap(int64_t(bottom.v) - top.v));
  const int32_t dyMid = wrap(int64_t(middle.y) - top.y);
  const int32_t xm = wrap(int64_t(top.x) + times16(dx, dyMid));
  if (xm == middle.x) return;
  const bool longLeft = xm < middle.x;
  const int64_t invw = (int64_t(1) << 48) / (int64_t(middle.x) - xm);
  const int32_t pu = high(invw, int64_t(middle.u) - wrap(int64_t(top.u) + times16(du, dyMid)));
  const int32_t pv = high(invw, int64_t(middle.v) - wrap(int64_t(top.v) + times16(dv, dyMid)));

  const int32_t pre = wrap((int64_t(first) << 16) - top.y);
  const int32_t x0 = wrap(int64_t(top.x) + times16(dx, pre));
  const int32_t u0 = wrap(int64_t(top.u) + times16(du, pre));
  const int32_t v0 = wrap(int64_t(top.v) + times16(dv, pre));
  const int64_t rowBytes = int64_t(int32_t(uint32_t(pitch) / uint32_t(PixelSize(r.format)) * uint32_t(PixelSize(r.format))));

  int32_t sx1 = 0, s1 = 0, sx2 = 0, s2 = 0;
  if (mid > first) {
    sx1 = high((int64_t(1) << 48) / (int64_t(middle.y) - top.y), wrap(int64_t(middle.x) - top.x));
    s1 = wrap(int64_t(top.x) + times16(sx1, pre));
  }
  if (last > mid) {
    sx2 = high((int64_t(1) << 48) / (int64_t(bottom.y) - middle.y), wrap(int64_t(bottom.x) - middle.x));
    s2 = wrap(int64_t(middle.x) + times16(sx2, wrap((int64_t(mid) << 16) - middle.y)));
  }
  for (int32_t y = first; y < last; ++y) {
    const int64_t k = y - first;
    const int32_t longX = wrap(x0 + k * dx), longU = wrap(u0 + k * du), longV = wrap(v0 + k * dv);
    const int32_t shortX = y < mid ? wrap(s1 + k * sx1) : wrap(s2 + int64_t(y - mid) * sx2);
    const int32_t xl = longLeft ? longX : shortX, xr = longLeft ? shortX : longX;
    const uint32_t start = (uint32_t(xl) + 0xFFFF) & 0xFFFF0000u;
    const int32_t count = int32_t(((uint32_t(xr) + 0xFFFF) & 0xFFFF0000u) - start) >> 16;
    const int32_t along = wrap(int64_t(int32_t(start)) - longX);
    const int32_t su = wrap(int64_t(longU) + times16(pu, along)), sv = wrap(int64_t(longV) + times16(pv, along));
    uint8_t* row = static_cast<uint8_t*>(destination) + int64_t(y) * rowBytes;
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* p = row + (int64_t(int32_t(start) >> 16) + i) * PixelSize(r.format);
      shade(r, p, t, uint32_t(su + int64_t(i) * pu), uint32_t(sv + int64_t(i) * pv));
    }
  }
}

}  // namespace raster_reference
