#pragma once
// What the device allows of a texture piece, shared by the interface's device set-up and the
// texture data of every image.
#include <cstdint>

namespace Loom {

// Bits of TextureLimits::formats and the TextureData format codes.
enum TextureFormat : uint32_t {
  TEXTURE_FORMAT_NONE = 0,
  TEXTURE_FORMAT_A8R8G8B8 = 1,
  TEXTURE_FORMAT_A4R4G4B4 = 2,
  TEXTURE_FORMAT_R5G6B5 = 4,
};

// The texture flags of a memory image.
enum TextureFlags : int {
  TEXTURE_FEWEST_PIECES = 1,
  TEXTURE_64_PIECES = 2,
  TEXTURE_PREFER_4444 = 4,
  TEXTURE_NO_565 = 8,
};

struct TextureLimitsRecord {
  int32_t maxWidth = 0;
  int32_t maxHeight = 0;
  int32_t minWidth = 0;
  int32_t minHeight = 0;
  int32_t maxAspect = 0;
  bool pow2Only = false;
  uint32_t formats = 0;
  // The filter last set on sampler 0 is linear.
  bool linearFiltering = false;
};

// The one process-wide record.
extern TextureLimitsRecord TextureLimits;

}  // namespace Loom
