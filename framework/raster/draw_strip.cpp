// The strip entry: clips each triangle of the strip, converts the polygon to 16.16 and hands it,
// as a fan, to the span-fill routine the switches and the destination format choose.
#include <cmath>
#include <cstdint>

#include "framework/media/memory_image.h"
#include "framework/raster/span_routines.h"
#include "framework/raster/span_walk.h"
#include "framework/raster/triangle_rasterizer.h"

namespace TriangleRasterizer {

// Indexed by the switch bits combined with the format group. Entries are null until InitDrawTable
// runs, and DrawStrip skips a null one.
SpanFillFn SpanFillTable[kSpanFillEntries] = {};

namespace {

// One clip shared by all strips, like the vertex pool behind ClipToRect, so two strips must not be
// drawn at the same time.
SpanClip gSpanClip;

// Truncates toward zero; NaN and values out of range give INT32_MIN, as the x86 conversion does.
int32_t ToFixed_(float value) {
  // -2147483904 is the next float below -2^31, so exactly -2^31 still converts. The test is
  // negated because NaN fails both comparisons, and the cast below is undefined for values out of
  // range.
  if (!(value > -2147483904.0f && value < 2147483648.0f)) return INT32_MIN;
  return int32_t(value);
}

int32_t Channel_(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

bool Finite_(const StripVertex& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Leaves the walk unbounded again however the strip ends.
struct ClipScope_ {
  explicit ClipScope_(const SpanClip& clip) { gSpanClip = clip; }
  ~ClipScope_() { gSpanClip = SpanClip(); }
};

}  // namespace

SpanClip& CurrentSpanClip() { return gSpanClip; }

void EmptySpans(const SpanVertex*, void*, int32_t, const SpanTexture*, const SpanTint*) {}

int FormatGroupOf(int format) {
  switch (format) {
    case 0x555:
      return kGroup555;
    case 0x565:
      return kGroup565;
    case 0x888:
      return kGroup888;
    default:
      return kGroup8888;
  }
}

void InitDrawTable() {
  // The empty routines go in first, so an installer that writes the same entry replaces them.
  for (int group : {kGroup8888, kGroup888, kGroup565, kGroup555}) {
    for (int s : {0, 1, 2, 3, 8, 9, 10, 11}) SpanFillTable[group | s] = EmptySpans;
  }
  InstallUntexturedSpans(SpanFillTable);
  InstallTexturedSpans(SpanFillTable);
  InstallTintedSpans(SpanFillTable);
  InstallVertexColouredSpans(SpanFillTable);
}

void DrawStrip(const StripVertex* vertices, int count, Loom::MemoryImage* texture, const Loom::Color& colour,
               int drawMode, const Loom::Rect& clip, void* destination, int pitch, int format, bool bilinear,
               bool vertexColours) {
  if (drawMode != 0) return;
  // The edges are inclusive: x 10 and width 20 give 29. The unsigned sums wrap where signed ones
  // would overflow.
  const int32_t right = int32_t(uint32_t(clip.mX) + uint32_t(clip.mWidth) - 1);
  const int32_t bottom = int32_t(uint32_t(clip.mY) + uint32_t(clip.mHeight) - 1);
  const float leftF = float(clip.mX), rightF = float(right), topF = float(clip.mY), bottomF = float(bottom);

  int switches = 0;
  if (colour != Loom::Color(255, 255, 255, 255)) switches |= kSwitchTint;
  // The routines multiply 8-bit channels; a channel out of range would spill into its neighbours.
  const SpanTint tint = {Channel_(colour.mAlpha), Channel_(colour.mRed), Channel_(colour.mGreen), Channel_(colour.mBlue)};
  if (texture) {
    texture->RescanAlpha();
    switches |= kSwitchTextured;
    // Filtering counts as alpha even for an opaque texture: BilinearFetch mixes in transparent
    // black past the texel array and returns premultiplied colour with an alpha of at most 254.
    if (texture->mHasAlpha || texture->mHasTrans || bilinear) switches |= kSwitchAlpha;
  }
  if (bilinear) switches |= kSwitchBilinear;
  if (vertexColours) switches |= kSwitchVertexColours;
  if (count < 3) return;

  const SpanFillFn fill = SpanFillTable[switches | FormatGroupOf(format)];
  const ClipScope_ scope(SpanClip{clip.mX, clip.mY, right, bottom});
  SpanTexture spanTexture = {};
  for (int t = 0; t + 2 < count; ++t) {
    const StripVertex& a = vertices[t];
    // Odd triangles swap their last two vertices to keep the winding the same along the strip:
    // vertices 0 to 3 give (0, 1, 2) and (1, 3, 2).
    const StripVertex& b = vertices[t + ((t & 1) ? 2 : 1)];
    const StripVertex& c = vertices[t + ((t & 1) ? 1 : 2)];
    // A NaN coordinate would count as inside every clip line.
    if (!Finite_(a) || !Finite_(b) || !Finite_(c)) continue;
    ClipList polygon;
    const int n = ClipToRect(a, b, c, polygon, leftF, rightF, topF, bottomF);
    if (n == 0) continue;

    SpanVertex records[kClipListSize] = {};
    for (int i = 0; i < n; ++i) {
      const StripVertex& p = *polygon[i];
      SpanVertex& r = records[i];
      r.x = ToFixed_(p.x * 65536.0f);
      r.y = ToFixed_(p.y * 65536.0f);
      if (texture) {
        // u and v run from 0 to 1 across the texture: u 0.5 at width 64 becomes texel 32.0, stored
        // as 2097152.
        r.u = ToFixed_(p.u * float(texture->GetWidth()) * 65536.0f);
        r.v = ToFixed_(p.v * float(texture->GetHeight()) * 65536.0f);
      }
      if (vertexColours) {
        r.alpha = int32_t((p.colour >> 24) << 16);
        r.red = int32_t(((p.colour >> 16) & 0xFF) << 16);
        r.green = int32_t(((p.colour >> 8) & 0xFF) << 16);
        r.blue = int32_t((p.colour & 0xFF) << 16);
      }
    }
    if (texture) {
      spanTexture.texels = texture->GetBits();
      spanTexture.width = texture->GetWidth();
      spanTexture.count = int32_t(uint32_t(texture->GetWidth()) * uint32_t(texture->GetHeight()));
    }
    if (!fill) continue;
    fill(records, destination, pitch, &spanTexture, &tint);
    for (int k = 3; k < n; ++k) {
      // The fan's triangles are (0, k-1, k). Record k-1 is copied before record 2 is overwritten,
      // which matters at k = 3, where the two are the same record.
      records[1] = records[k - 1];
      records[2] = records[k];
      fill(records, destination, pitch, &spanTexture, &tint);
    }
  }
}

}  // namespace TriangleRasterizer
