// Sutherland-Hodgman clipping of one triangle against the four clip lines, in float. New vertices
// are always interpolated from the outside vertex toward the inside one, so a shared edge is cut
// at the same point whichever polygon walks it.
#include <cstdint>

#include "framework/raster/triangle_rasterizer.h"

namespace TriangleRasterizer {
namespace {

// Four passes make at most 3 + 6 + 12 + 24 = 45 vertices, so one call never fills the pool.
StripVertex gPool[kClipListSize];
int gPoolCount = 0;

StripVertex* NewVertex_() {
  // Only direct calls of the single passes, without ClipToRect between them, can get here full.
  if (gPoolCount == kClipListSize) gPoolCount = 0;
  return &gPool[gPoolCount++];
}

// Channels are truncated toward zero, never rounded.
uint32_t MixColour_(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const int ca = int((a >> shift) & 0xFF);
    const int cb = int((b >> shift) & 0xFF);
    const int c = int(float(ca) + t * float(cb - ca));
    out |= (uint32_t(c) & 0xFF) << shift;
  }
  return out;
}

const StripVertex* Interpolate_(const StripVertex& a, const StripVertex& b, float t) {
  StripVertex* n = NewVertex_();
  n->x = (b.x - a.x) * t + a.x;
  n->y = a.y + t * (b.y - a.y);
  n->u = a.u + t * (b.u - a.u);
  n->v = a.v + t * (b.v - a.v);
  n->colour = MixColour_(a.colour, b.colour, t);
  return n;
}

// One pass; Outside(vertex) says which side is cut away (false for NaN), Cut makes the crossing.
template <class Outside, class Cut>
int ClipPass_(const StripVertex* const* in, ClipList out, Outside outside, Cut cut) {
  int count = 0;
  while (in[count]) ++count;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const StripVertex* c = in[i];
    const StripVertex* next = in[i + 1 < count ? i + 1 : 0];
    const bool cOut = outside(*c);
    const bool nOut = outside(*next);
    if (!cOut) {
      out[n++] = c;
      if (nOut) out[n++] = cut(*next, *c);
    } else if (!nOut) {
      out[n++] = cut(*c, *next);
    }
  }
  out[n] = nullptr;
  return n;
}

}  // namespace

const StripVertex* InterpolateAtX(const StripVertex& outside, const StripVertex& inside, float line) {
  const float t = (line - outside.x) / (inside.x - outside.x);
  return Interpolate_(outside, inside, t);
}

const StripVertex* InterpolateAtY(const StripVertex& outside, const StripVertex& inside, float line) {
  const float t = (line - outside.y) / (inside.y - outside.y);
  return Interpolate_(outside, inside, t);
}

int ClipLeft(const StripVertex* const* in, ClipList out, float line) {
  return ClipPass_(
      in, out, [line](const StripVertex& v) { return v.x < line; },
      [line](const StripVertex& a, const StripVertex& b) { return InterpolateAtX(a, b, line); });
}

int ClipRight(const StripVertex* const* in, ClipList out, float line) {
  return ClipPass_(
      in, out, [line](const StripVertex& v) { return v.x > line; },
      [line](const StripVertex& a, const StripVertex& b) { return InterpolateAtX(a, b, line); });
}

int ClipTop(const StripVertex* const* in, ClipList out, float line) {
  return ClipPass_(
      in, out, [line](const StripVertex& v) { return v.y < line; },
      [line](const StripVertex& a, const StripVertex& b) { return InterpolateAtY(a, b, line); });
}

int ClipBottom(const StripVertex* const* in, ClipList out, float line) {
  return ClipPass_(
      in, out, [line](const StripVertex& v) { return v.y > line; },
      [line](const StripVertex& a, const StripVertex& b) { return InterpolateAtY(a, b, line); });
}

int ClipToRect(const StripVertex& a, const StripVertex& b, const StripVertex& c, ClipList result, float left,
               float right, float top, float bottom) {
  gPoolCount = 0;
  ClipList triangle = {&a, &b, &c, nullptr};
  ClipList scratch;
  // Whatever pass leaves too little, the result is an empty list, not what an earlier pass left.
  const auto nothing = [result] {
    result[0] = nullptr;
    return 0;
  };
  if (ClipLeft(triangle, scratch, left) < 3) return nothing();
  if (ClipRight(scratch, result, right) < 3) return nothing();
  if (ClipTop(result, scratch, top) < 3) return nothing();
  const int n = ClipBottom(scratch, result, bottom);
  return n < 3 ? nothing() : n;
}

}  // namespace TriangleRasterizer
