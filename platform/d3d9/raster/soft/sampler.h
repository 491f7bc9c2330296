#pragma once
// Texture sampling at coordinates in 1/256 texel. Point sampling takes texel floor(s / 256);
// linear sampling shifts by half a texel and weighs the four neighbours with 8-bit fractions,
// rounding the weighted sum once. Addressing applies to every texel index separately.
#include <cstdint>

#include "platform/d3d9/raster/soft/pipeline.h"

namespace platform {
namespace d3d9 {
namespace soft {

// The index inside [0, size) for the address mode; -1 for a border texel.
int64_t address_texel(int64_t i, int64_t size, uint32_t mode);

uint32_t sample_texture(const StageConfig& stage, uint32_t filter, int64_t s, int64_t t);

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
