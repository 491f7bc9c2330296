#pragma once
// The generic pixel path: texture stages, alpha test, specular, fog, blend and the masked write,
// one pixel at a time under any state the pipeline accepts.
#include <cstdint>

#include "platform/d3d9/raster/soft/interpolants.h"
#include "platform/d3d9/raster/soft/pipeline.h"

namespace platform {
namespace d3d9 {
namespace soft {

// The colour the stages produce for one pixel.
uint32_t combine_stages(const PipelineConfig& config, uint32_t diffuse, uint32_t specular,
                        const uint32_t* texels);

bool alpha_test_passes(uint32_t func, uint32_t alpha, uint32_t ref);

// The fog factor 0..255 for a depth (table fog), by the table formula.
uint32_t table_fog_factor(const PipelineConfig& config, float depth);
uint32_t apply_fog(uint32_t argb, uint32_t factor, uint32_t fog_color);

uint32_t blend_pixel(const PipelineConfig& config, uint32_t src, uint32_t dst);

// Shades pixels [x, x + n) of row y (n <= kSpanChunk) with the primitive's interpolants.
void shade_span_generic(const PipelineConfig& config, const Interpolants& in, int y, int x, int n,
                        SpanAttributes* scratch);

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
