#pragma once
// A second, independent reading of the span-fill routines: every pixel evaluated in closed form
// (row k of an edge: start + k * step; pixel i of a span: start + i * step, wrapped to 32 bits),
// with the per-pixel path picked at run time from the entry's switches. It shares no code with
// the routines.
#include <cstdint>

#include "framework/raster/triangle_rasterizer.h"

namespace raster_reference {

enum class Format { k8888, k888, k565, k555 };

struct Routine {
  Format format;
  bool bilinear;
  bool tint;
  bool vertexColours;
  bool blend;
  bool textured;
};

// The routine of a table entry, from its group and switch bits.
Routine RoutineOf(int index);
const char* FormatName(Format format);
int PixelSize(Format format);

void FillTriangle(const Routine& routine, const TriangleRasterizer::SpanVertex* records, void* destination,
                  int32_t pitch, const TriangleRasterizer::SpanTexture& texture,
                  const TriangleRasterizer::SpanTint* tint = nullptr);

}  // namespace raster_reference
