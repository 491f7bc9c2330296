#pragma once
// Software triangle rasterizer: fills triangle strips into 32-bit or 16-bit pixel buffers,
// optionally textured from a memory image, in 16.16 fixed point.
//
// NOT RE-ENTRANT: the clipper's vertex pool and the current clip rectangle are process-wide, so
// calls of DrawStrip (and of ClipToRect) must never overlap; draw triangles on one thread at a time.
#include <cstdint>

#include "framework/media/color.h"

namespace Loom {
class MemoryImage;
}

namespace TriangleRasterizer {

// One input vertex: destination position in pixels, texture coordinates in fractions of the
// texture (0 = left or top edge, 1 = right or bottom edge), packed 0xAARRGGBB colour.
struct StripVertex {
  float x;
  float y;
  float u;
  float v;
  uint32_t colour;
};

// One vertex as the span-fill routines take it. x, y: 16.16 pixels; colour channels: 0-255 in
// the integer part; u, v: 16.16 texel column and row.
struct SpanVertex {
  int32_t x;
  int32_t y;
  int32_t alpha;
  int32_t red;
  int32_t green;
  int32_t blue;
  int32_t u;
  int32_t v;
};

struct SpanTexture {
  const uint32_t* texels;  // 0xAARRGGBB, row-major, stride = width
  int32_t width;
  int32_t count;  // width x height; every texel index is tested against it
};

// The tint in the order alpha, red, green, blue, each 0-255 (DrawStrip clamps them).
struct SpanTint {
  int32_t alpha;
  int32_t red;
  int32_t green;
  int32_t blue;
};

// Fills one triangle (three consecutive records, any winding); never writes the records.
using SpanFillFn = void (*)(const SpanVertex* vertices, void* destination, int32_t pitch, const SpanTexture* texture,
                            const SpanTint* tint);

// Index = format group (0, 0x20 for 888, 0x40 for 565, 0x60 for 555) | switch value.
enum SpanSwitch : int {
  kSwitchBilinear = 1,
  kSwitchTint = 2,
  kSwitchVertexColours = 4,
  kSwitchAlpha = 8,
  kSwitchTextured = 16,
};
enum FormatGroup : int {
  kGroup8888 = 0,
  kGroup888 = 0x20,
  kGroup565 = 0x40,
  kGroup555 = 0x60,
};
constexpr int kSpanFillEntries = 128;

// All null until InitDrawTable; a null entry draws nothing.
extern SpanFillFn SpanFillTable[kSpanFillEntries];

// Draws a triangle strip. Mode 0 only (any other mode draws nothing). The clip rectangle covers
// columns x to x + width - 1 and rows y to y + height - 1; `format` is 0x8888, 0x888, 0x565 or
// 0x555 (anything else counts as 0x8888); `pitch` is in bytes.
void DrawStrip(const StripVertex* vertices, int count, Loom::MemoryImage* texture, const Loom::Color& colour,
               int drawMode, const Loom::Rect& clip, void* destination, int pitch, int format, bool bilinear,
               bool vertexColours);

// Stores every routine of the table; harmless to run again.
void InitDrawTable();

// The group bits of a format code.
int FormatGroupOf(int format);

// Clipping. Lists hold pointers in polygon order, ended by null, with room for kClipListSize
// entries. New vertices live in a process-wide pool, valid until the next ClipToRect.
constexpr int kClipListSize = 64;
using ClipList = const StripVertex* [kClipListSize];

// Keeps left <= x <= right, top <= y <= bottom; returns 0 or a count of at least 3.
int ClipToRect(const StripVertex& a, const StripVertex& b, const StripVertex& c, ClipList result, float left,
               float right, float top, float bottom);
int ClipLeft(const StripVertex* const* in, ClipList out, float line);
int ClipRight(const StripVertex* const* in, ClipList out, float line);
int ClipTop(const StripVertex* const* in, ClipList out, float line);
int ClipBottom(const StripVertex* const* in, ClipList out, float line);
// A new pool vertex on the segment from the outside vertex toward the inside one.
const StripVertex* InterpolateAtX(const StripVertex& outside, const StripVertex& inside, float line);
const StripVertex* InterpolateAtY(const StripVertex& outside, const StripVertex& inside, float line);

}  // namespace TriangleRasterizer
