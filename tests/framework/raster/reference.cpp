/*
 * Draws one triangle pixel by pixel in plain integer arithmetic, as the picture the table's span
 * routines must equal byte for byte. RoutineOf splits an entry index into a format and switches.
 * FillTriangle then walks the rows, interpolates alpha, colours and texel coordinates, and hands
 * each covered pixel to one of three shaders, which leave it, store it or blend it. Intermediate
 * values wrap at 32 bits on purpose, so a wider or saturating type would change pixels. Nothing is
 * kept between calls, and only the destination is written.
 */
#include "reference.h"

#include <algorithm>

namespace raster_reference {
namespace {

using TriangleRasterizer::SpanTexture;
using TriangleRasterizer::SpanTint;
using TriangleRasterizer::SpanVertex;

int32_t wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
// (a * b) >> 16 and bits 32-63 of the wrapped 64-bit product.
int32_t times16(int32_t a, int32_t b) { return wrap((int64_t(a) * b) >> 16); }
// Sign-extended factors multiplied modulo 2^64 give the right two's complement bits, so negative
// slopes round down, not towards zero.
int32_t high(int64_t a, int64_t b) { return int32_t(uint32_t((uint64_t(a) * uint64_t(b)) >> 32)); }
int32_t ceil16(int32_t y) { return wrap(int64_t(y) + 0xFFFF) >> 16; }

// An index past the end reads as transparent black. Negative coordinates arrive here as huge
// unsigned indices and mostly end the same way.
uint32_t texel(const SpanTexture& t, uint32_t i) { return i < uint32_t(t.count) ? t.texels[i] : 0u; }

// Columns are not clamped to the width: with width 8, row 1 and column 9 give index 17, which is
// row 2, column 1.
uint32_t point(const SpanTexture& t, uint32_t u, uint32_t v) { return texel(t, (v >> 16) * uint32_t(t.width) + (u >> 16)); }

uint32_t bilinear(const SpanTexture& t, uint32_t u, uint32_t v) {
  const int32_t su = int32_t(u - 0x8000), sv = int32_t(v - 0x8000);
  // Forcing the fraction odd keeps it within 1 to 0xFFFF, so neither it nor its complement is 0
  // and the weight products fit in 32 bits.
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
    // Colours are weighted by alpha here, so the result is premultiplied. Exactly on the centre of
    // an opaque texel the weight is 65534 and the alpha 65534 * 255 >> 16 = 254, not 255; a
    // channel of 200 becomes 200 * 254 >> 8 = 198.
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

// The source s must already be premultiplied by a; a is the alpha alone, 0 to 255.
void blend(Format f, uint8_t* p, uint32_t a, const uint32_t s[3]) {
  if (f == Format::k8888 || f == Format::k888) {
    const uint32_t d = *reinterpret_cast<uint32_t*>(p);
    uint32_t out = 0xFF000000u;
    if (f == Format::k8888) {
      const uint32_t da = d >> 24;
      const uint32_t A = 256 - (((256 - da) * (256 - a)) >> 8);
      // Happens only when both alphas are 0; it must leave before the division below.
      if (A == 0) {
        *reinterpret_cast<uint32_t*>(p) = 0;
        return;
      }
      // A is the combined alpha plus one, so one less is stored. The colours are divided by A
      // because this format keeps them unpremultiplied.
      out = (A - 1) << 24;
      for (int i = 0; i < 3; ++i)
        out |= std::min(255u, (s[i] * 256 + ((channel(d, i) * da) >> 8) * (256 - a)) / A) << (16 - 8 * i);
    } else {
      // There is no clamp: a sum above 255 would spill into the next channel. With s no larger
      // than a, the sum stays at 255 or below.
      for (int i = 0; i < 3; ++i) out |= (s[i] + ((channel(d, i) * (255 - a)) >> 8)) << (16 - 8 * i);
    }
    *reinterpret_cast<uint32_t*>(p) = out;
    return;
  }
  const uint32_t d = *reinterpret_cast<uint16_t*>(p);
  // The destination weight has five bits, 0 to 31. For a = 100 it is 155 >> 3 = 19, and a full
  // field of 31 keeps 31 * 19 >> 5 = 18.
  const uint32_t ia = (255 - a) >> 3;
  const bool six = f == Format::k565;
  const int greenBits = six ? 6 : 5, redShift = six ? 11 : 10;
  const uint32_t r = (d >> redShift) & 0x1F, g = (d >> 5) & ((1u << greenBits) - 1), b = d & 0x1F;
  const uint32_t sum = (((r * ia) >> 5) + (s[0] >> 3)) << redShift | (((g * ia) >> 5) + (s[1] >> (8 - greenBits))) << 5 |
                       (((b * ia) >> 5) + (s[2] >> 3));
  *reinterpret_cast<uint16_t*>(p) = uint16_t(sum);
}

// Interpolant values of one pixel, in record order from alpha: alpha, red, green, blue, u, v.
struct Sample {
  uint32_t q[6];
};

void shadeTextured(const Routine& r, uint8_t* p, const SpanTexture& t, const Sample& at, const SpanTint* tint) {
  const uint32_t c = r.bilinear ? bilinear(t, at.q[4], at.q[5]) : point(t, at.q[4], at.q[5]);
  if (!r.tint) {
    if (!r.blend) return store(r.format, p, c);
    const uint32_t a = c >> 24;
    // Alphas 0 to 8 leave the pixel alone, 9 to 239 blend, and 240 up are stored as opaque.
    if (a <= 8) return;
    if (a >= 240) return store(r.format, p, c);
    uint32_t s[3];
    // A bilinear sample is premultiplied already; multiplying by a again would darken it.
    for (int i = 0; i < 3; ++i) s[i] = r.bilinear ? channel(c, i) : (channel(c, i) * a) >> 8;
    return blend(r.format, p, a, s);
  }
  // Tinted: the sample's alpha counts only with the alpha switch.
  const uint32_t ta = uint32_t(tint->alpha);
  const uint32_t tc[3] = {uint32_t(tint->red), uint32_t(tint->green), uint32_t(tint->blue)};
  const uint32_t sampleAlpha = r.blend ? c >> 24 : 255;
  // The cutoff looks at the sample before tinting, so a tint alpha of 0 still reaches the blend.
  if (r.blend && sampleAlpha <= 8) return;
  // Truncation shifts the opaque threshold: a sample alpha of 255 under tint alpha 240 gives 239
  // and blends, under 241 gives 240 and is stored.
  const uint32_t a = (sampleAlpha * ta) >> 8;
  uint32_t tinted[3], s[3];
  for (int i = 0; i < 3; ++i) {
    tinted[i] = (channel(c, i) * tc[i]) >> 8;
    s[i] = (tinted[i] * (r.bilinear ? ta : a)) >> 8;
  }
  const uint32_t* opaque = r.bilinear ? s : tinted;
  if (a >= 240) return store(r.format, p, opaque[0] << 16 | opaque[1] << 8 | opaque[2]);
  blend(r.format, p, a, s);
}

void shadeModulated(const Routine& r, uint8_t* p, const SpanTexture& t, const Sample& at, const SpanTint* tint) {
  const uint32_t c = r.bilinear ? bilinear(t, at.q[4], at.q[5]) : point(t, at.q[4], at.q[5]);
  const uint32_t sampleAlpha = c >> 24;
  if (r.blend && sampleAlpha <= 8) return;
  // The per-pixel vertex factors: the integer part, or the interpolant (already tinted once)
  // times the tint again, top byte. Tinted with alpha: a negative interpolant counts as 0.
  uint32_t v[4];
  for (int i = 0; i < 4; ++i) {
    if (!r.tint) {
      v[i] = at.q[i] >> 16;
      continue;
    }
    const int32_t factors[4] = {tint->alpha, tint->red, tint->green, tint->blue};
    // Without this, an interpolant just below 0 would wrap to a huge unsigned value and come out
    // as a factor near 255.
    const uint32_t q = r.blend && int32_t(at.q[i]) < 0 ? 0u : at.q[i];
    // A vertex colour of 200 under a tint of 128 is 100 after FillTriangle's pass and 100 * 128 >>
    // 8 = 50 here.
    v[i] = uint32_t(q * uint32_t(factors[i])) >> 24;
  }
  uint32_t m[3], s[3];
  // Vertex alpha counts even without the alpha switch; the texel is then taken as 255.
  const uint32_t a = r.blend ? uint32_t(sampleAlpha * v[0]) >> 8 : uint32_t(v[0] * 255) >> 8;
  for (int i = 0; i < 3; ++i) {
    // An untinted factor can exceed 255 when its interpolant dips below 0, so only the low byte is
    // kept to hold the packed channels apart.
    m[i] = (uint32_t(channel(c, i) * v[i + 1]) >> 8) % 256;
    s[i] = (uint32_t(m[i] * (r.bilinear ? v[0] : a)) >> 8) % 256;
  }
  const uint32_t* opaque = r.bilinear ? s : m;
  if (a >= 240) return store(r.format, p, opaque[0] << 16 | opaque[1] << 8 | opaque[2]);
  blend(r.format, p, a, s);
}

void shadeColoured(const Routine& r, uint8_t* p, const Sample& at) {
  const uint32_t A = at.q[0], R = at.q[1], G = at.q[2], B = at.q[3];
  const uint32_t byte[3] = {(R >> 16) & 0xFF, (G >> 16) & 0xFF, (B >> 16) & 0xFF};
  // The comparison covers the fraction and is unsigned: exactly 240.0 still blends, while a
  // negative alpha counts as opaque.
  if (A > 0xF00000) return store(r.format, p, byte[0] << 16 | byte[1] << 8 | byte[2]);
  if (A <= 0x80000) return;
  const uint32_t a = A >> 16;
  uint32_t s[3];
  if (r.format == Format::k8888) {
    // Red keeps its whole fraction, green the top eight bits of it, blue none. With a = 192 and
    // every channel at 5.5, red and green give 4 and blue gives 3.
    s[0] = uint32_t(a * R) >> 24 & 0xFF;
    s[1] = uint32_t(a * (G >> 8)) >> 16 & 0xFF;
    s[2] = uint32_t(a * (B >> 16)) >> 8 & 0xFF;
  } else {
    for (int i = 0; i < 3; ++i) s[i] = (a * byte[i]) >> 8;
  }
  blend(r.format, p, a, s);
}

}  // namespace

Routine RoutineOf(int index) {
  // The index must lie in 0 to 127, or the format lookup runs off the array. The switches are
  // filled in by position, so their order in Routine has to follow the bits.
  static const Format formats[4] = {Format::k8888, Format::k888, Format::k565, Format::k555};
  return Routine{formats[index >> 5], (index & 1) != 0, (index & 2) != 0, (index & 4) != 0,
                 (index & 8) != 0,          (index & 16) != 0};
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

// Nothing is clipped here: the caller must pass triangles that lie inside the destination. The
// tint is read only by tinted routines and may be null for the others.
void FillTriangle(const Routine& r, const SpanVertex* given, void* destination, int32_t pitch, const SpanTexture& t,
                  const SpanTint* tint) {
  if (!r.textured && !r.vertexColours) return;  // the empty routine
  // Tinting works on copies, so records shared by the triangles of a fan are not tinted
  // repeatedly.
  SpanVertex rec[3] = {given[0], given[1], given[2]};
  if (r.tint && r.vertexColours) {
    const int32_t factor[4] = {tint->alpha, tint->red, tint->green, tint->blue};
    for (SpanVertex& v : rec) {
      int32_t* c[4] = {&v.alpha, &v.red, &v.green, &v.blue};
      for (int i = 0; i < 4; ++i) *c[i] = int32_t(uint32_t(uint32_t(*c[i]) * uint32_t(factor[i])) >> 8);
    }
  }
  auto field = [](const SpanVertex& v, int i) {
    const int32_t f[6] = {v.alpha, v.red, v.green, v.blue, v.u, v.v};
    return f[i];
  };

  // Stable sort by y: of equal y, the earlier record comes first.
  const SpanVertex* v[3] = {&rec[0], &rec[1], &rec[2]};
  std::stable_sort(v, v + 3, [](const SpanVertex* a, const SpanVertex* b) { return a->y < b->y; });
  const SpanVertex &top = *v[0], &middle = *v[1], &bottom = *v[2];
  // Rows run from first up to but not including last: y from 1.25 to 31.9 covers rows 2 to 31, and
  // triangles sharing an edge do not both draw a row.
  const int32_t first = ceil16(top.y), mid = ceil16(middle.y), last = ceil16(bottom.y);
  // Also catches equal top and bottom y, which would divide by zero next.
  if (first == last) return;

  // Reciprocal of the height, scaled so that high() yields a 16.16 step per row. For 4 rows inv is
  // 2^30, and a difference of 8 pixels gives 2^49 >> 32 = 0x20000, or 2.0.
  const int64_t inv = (int64_t(1) << 48) / (int64_t(bottom.y) - top.y);
  const int32_t dx = high(inv, wrap(int64_t(bottom.x) - top.x));
  const int32_t dyMid = wrap(int64_t(middle.y) - top.y);
  const int32_t xm = wrap(int64_t(top.x) + times16(dx, dyMid));
  // The middle vertex lies on the long edge, so there is no width to divide by.
  if (xm == middle.x) return;
  const bool longLeft = xm < middle.x;
  const int64_t invw = (int64_t(1) << 48) / (int64_t(middle.x) - xm);
  // Distance from the top vertex down to the first sampled row, below one pixel; y = 1.25 gives
  // 0.75.
  const int32_t pre = wrap((int64_t(first) << 16) - top.y);
  const int32_t x0 = wrap(int64_t(top.x) + times16(dx, pre));
  int32_t dq[6], pq[6], q0[6];
  for (int i = 0; i < 6; ++i) {
    dq[i] = high(inv, wrap(int64_t(field(bottom, i)) - field(top, i)));
    // Step per pixel to the right, one value for the whole triangle. With the middle vertex left
    // of the long edge, both width and difference change sign, so the step stays correct.
    pq[i] = high(invw, int64_t(field(middle, i)) - wrap(int64_t(field(top, i)) + times16(dq[i], dyMid)));
    q0[i] = wrap(int64_t(field(top, i)) + times16(dq[i], pre));
  }
  // Rounds the pitch down to whole pixels: 35 bytes becomes 32 for a 4-byte format. A negative
  // pitch keeps its sign.
  const int64_t rowBytes = int64_t(int32_t(uint32_t(pitch) / uint32_t(PixelSize(r.format)) * uint32_t(PixelSize(r.format))));

  int32_t sx1 = 0, s1 = 0, sx2 = 0, s2 = 0;
  // Each short edge is set up only if it owns a row, which also keeps a flat top or bottom from
  // dividing by zero.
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
    const int32_t longX = wrap(x0 + k * dx);
    const int32_t shortX = y < mid ? wrap(s1 + k * sx1) : wrap(s2 + int64_t(y - mid) * sx2);
    const int32_t xl = longLeft ? longX : shortX, xr = longLeft ? shortX : longX;
    // The right end is exclusive, like the last row: edges at 2.25 and 5.0 cover pixels 3 and 4. A
    // count of 0 or less draws nothing.
    const uint32_t start = (uint32_t(xl) + 0xFFFF) & 0xFFFF0000u;
    const int32_t count = int32_t(((uint32_t(xr) + 0xFFFF) & 0xFFFF0000u) - start) >> 16;
    // Interpolants are anchored on the long edge, so this is negative or zero-bound when that edge
    // is on the right and the span starts to its left.
    const int32_t along = wrap(int64_t(int32_t(start)) - longX);
    int32_t spanStart[6];
    for (int q = 0; q < 6; ++q) spanStart[q] = wrap(int64_t(wrap(q0[q] + k * dq[q])) + times16(pq[q], along));
    uint8_t* row = static_cast<uint8_t*>(destination) + int64_t(y) * rowBytes;
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* p = row + (int64_t(int32_t(start) >> 16) + i) * PixelSize(r.format);
      Sample at;
      for (int q = 0; q < 6; ++q) at.q[q] = uint32_t(spanStart[q] + int64_t(i) * pq[q]);
      if (r.textured && r.vertexColours) {
        shadeModulated(r, p, t, at, tint);
      } else if (r.textured) {
        shadeTextured(r, p, t, at, tint);
      } else {
        shadeColoured(r, p, at);
      }
    }
  }
}

}  // namespace raster_reference
