#pragma once
// Each family of span-fill routines stores its entries into the table.
#include "framework/raster/triangle_rasterizer.h"

namespace TriangleRasterizer {

// Draws nothing: the entries whose switches ask for no drawing.
void EmptySpans(const SpanVertex*, void*, int32_t, const SpanTexture*, const SpanTint*);

void InstallUntexturedSpans(SpanFillFn* table);
void InstallTexturedSpans(SpanFillFn* table);
void InstallTintedSpans(SpanFillFn* table);
void InstallVertexColouredSpans(SpanFillFn* table);

}  // namespace TriangleRasterizer
