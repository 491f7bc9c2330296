#pragma once
// A draw's states resolved once into what the pixel path needs: the stages up to the first
// disabled one, where fog comes from, the blend, the write mask and the clip rectangle.
// Anything the rasterizer cannot do is reported here, and in strict mode refuses the draw.
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/d3d9/raster/soft/raster_types.h"

namespace platform {
namespace d3d9 {
namespace soft {

enum class FogSource {
  kNone,
  kTableZ,   // per pixel from screen z
  kTableW,   // per pixel from eye depth (1 / rhw) when the projection is W-friendly
  kVertex,   // the factor in the specular alpha, interpolated
};

struct StageConfig {
  uint32_t color_op = 0;
  uint32_t color_arg1 = 0;
  uint32_t color_arg2 = 0;
  uint32_t alpha_op = 0;
  uint32_t alpha_arg1 = 0;
  uint32_t alpha_arg2 = 0;
  bool samples = false;  // reads a bound texture
  TextureView texture;
  SamplerState sampler;
  uint32_t coord_set = 0;
  bool transform = false;  // texture transform applies (device-transformed vertices only)
};

struct PipelineConfig {
  bool pretransformed = false;
  bool lines = false;         // line primitives, or triangles in wireframe
  bool refused = false;       // nothing may be drawn
  int stage_count = 0;        // stages before the first disabled colour operation
  StageConfig stages[kStages];
  uint32_t texture_factor = 0;
  bool flat_shading = false;
  bool specular_add = false;
  FogSource fog_source = FogSource::kNone;
  uint32_t fog_mode = 0;  // the table or vertex formula
  float fog_density = 0.0f;
  float fog_start = 0.0f;
  float fog_end = 1.0f;
  uint32_t fog_color = 0;
  bool alpha_test = false;
  uint32_t alpha_func = 0;
  uint32_t alpha_ref = 0;
  bool blend = false;
  uint32_t src_blend = 0;
  uint32_t dest_blend = 0;
  uint32_t blend_op = 0;
  uint32_t src_blend_alpha = 0;
  uint32_t dest_blend_alpha = 0;
  uint32_t blend_op_alpha = 0;
  uint32_t write_mask = 0xFFFFFFFFu;  // ARGB bits that reach the target
  TargetView target;
  Rect clip;  // target, viewport and scissor intersected; may be empty
  uint32_t cull_mode = 0;
};

// Copied as plain bytes into the recorded frame.
static_assert(std::is_trivially_copyable<PipelineConfig>::value, "a config is plain bytes");

// `refusal` gets why nothing may be drawn, when that is so.
void build_pipeline(const DrawCall& call, PipelineConfig* out, std::string* refusal);

// Stage argument selection as the combiner sees it.
inline uint32_t arg_source(uint32_t arg) { return arg & 0x0F; }

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
