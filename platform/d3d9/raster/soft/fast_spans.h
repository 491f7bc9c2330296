#pragma once
// Specialised spans for the state combinations the engine draws with: textures (point-sampled
// 32-bit ones read in place; any other, or texels past the edges, sampled a row ahead: linearly
// filtered R5G6B5 and 32-bit ones by vector filters, point-sampled ones by the format readers,
// texels past the edges by the generic sampler's addressing) or none, modulated by the diffuse
// colour or taken alone (SELECTARG of TEXTURE, for colour and alpha apart); opaque copy or the
// SRCALPHA/INVSRCALPHA, ONE/INVSRCALPHA and SRCALPHA/ONE blends, the alpha blended alike or kept
// at the larger of source and destination (MAX); an optional GREATER alpha test; flat or Gouraud
// colour; 32-bit targets. They compute exactly what the generic path computes, only faster.
#include "platform/d3d9/raster/soft/interpolants.h"
#include "platform/d3d9/raster/soft/pipeline.h"
#include "platform/vector_isa.h"

namespace platform {
namespace d3d9 {
namespace soft {

using platform::VectorIsa;

// Fills pixels [x0, x1) of row y; returns false (having drawn nothing) when the span needs the
// generic path after all, e.g. texel addressing outside the texture.
using FastSpan = bool (*)(const PipelineConfig& config, const Interpolants& in, int y, int x0,
                          int x1);

// The vector width spans selected from now on use; the machine's best until set. For tests,
// which run every width the machine can.
void set_span_isa(VectorIsa isa);
VectorIsa span_isa();

struct FastSpans {
  FastSpan flat = nullptr;     // one diffuse colour over the primitive
  FastSpan gouraud = nullptr;  // interpolated diffuse
};

// The spans for a draw's states at span_isa(); null members when the draw needs the generic path.
FastSpans select_fast_spans(const PipelineConfig& config);
// Whether a primitive of that draw may use it (an affine triangle).
bool fast_span_fits(const PipelineConfig& config, const Interpolants& in);

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
