#pragma once
// The rasterizer's own view of a draw: surfaces, textures and the fixed-function states it
// honours. Enumerations carry the numbers of the Direct3D 9 constants, so the runtime copies its
// state words across unchanged; nothing here includes the runtime's headers.
#include <cstdint>

namespace platform {
namespace d3d9 {
namespace soft {

namespace fmt {
enum : uint32_t {
  kA8R8G8B8 = 21,
  kX8R8G8B8 = 22,
  kR5G6B5 = 23,
  kX1R5G5B5 = 24,
  kA1R5G5B5 = 25,
  kA4R4G4B4 = 26,
  kP8 = 41,
};
}  // namespace fmt

enum class PrimitiveType : uint32_t {
  kPointList = 1,
  kLineList = 2,
  kLineStrip = 3,
  kTriangleList = 4,
  kTriangleStrip = 5,
  kTriangleFan = 6,
};

namespace fvf {
enum : uint32_t {
  kXyz = 0x002,
  kXyzRhw = 0x004,
  kPositionMask = 0x400E,
  kNormal = 0x010,
  kPointSize = 0x020,
  kDiffuse = 0x040,
  kSpecular = 0x080,
  kTexCountMask = 0xF00,
  kTexCountShift = 8,
};
}  // namespace fvf

// Texture-stage operations and arguments.
namespace top {
enum : uint32_t {
  kDisable = 1,
  kSelectArg1 = 2,
  kSelectArg2 = 3,
  kModulate = 4,
  kModulate2x = 5,
  kModulate4x = 6,
  kAdd = 7,
  kAddSigned = 8,
  kAddSigned2x = 9,
  kSubtract = 10,
  kBlendDiffuseAlpha = 12,
  kBlendTextureAlpha = 13,
  kBlendFactorAlpha = 14,
  kBlendCurrentAlpha = 16,
};
}  // namespace top
namespace ta {
enum : uint32_t {
  kSelectMask = 0x0F,
  kDiffuse = 0,
  kCurrent = 1,
  kTexture = 2,
  kTFactor = 3,
  kSpecular = 4,
  kTemp = 5,
  kConstant = 6,
  kComplement = 0x10,
  kAlphaReplicate = 0x20,
};
}  // namespace ta

namespace blend {
enum : uint32_t {
  kZero = 1,
  kOne = 2,
  kSrcColor = 3,
  kInvSrcColor = 4,
  kSrcAlpha = 5,
  kInvSrcAlpha = 6,
  kDestAlpha = 7,
  kInvDestAlpha = 8,
  kDestColor = 9,
  kInvDestColor = 10,
  kSrcAlphaSat = 11,
};
}  // namespace blend
namespace blendop {
enum : uint32_t { kAdd = 1, kSubtract = 2, kRevSubtract = 3, kMin = 4, kMax = 5 };
}
namespace cmp {
enum : uint32_t {
  kNever = 1,
  kLess = 2,
  kEqual = 3,
  kLessEqual = 4,
  kGreater = 5,
  kNotEqual = 6,
  kGreaterEqual = 7,
  kAlways = 8,
};
}  // namespace cmp
namespace cull {
enum : uint32_t { kNone = 1, kCw = 2, kCcw = 3 };
}
namespace fill {
enum : uint32_t { kPoint = 1, kWireframe = 2, kSolid = 3 };
}
namespace shade {
enum : uint32_t { kFlat = 1, kGouraud = 2 };
}
namespace fog {
enum : uint32_t { kNone = 0, kExp = 1, kExp2 = 2, kLinear = 3 };
}
namespace address {
enum : uint32_t { kWrap = 1, kMirror = 2, kClamp = 3, kBorder = 4, kMirrorOnce = 5 };
}
namespace filter {
enum : uint32_t { kNone = 0, kPoint = 1, kLinear = 2 };
}
namespace ttff {
enum : uint32_t { kDisable = 0, kCount1 = 1, kCount2 = 2, kCount3 = 3, kCount4 = 4, kProjected = 256 };
}

constexpr int kStages = 8;

// Row-major, used with row vectors: p' = p * m.
struct Matrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct Viewport {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  float min_z = 0.0f;
  float max_z = 1.0f;
};

// A palette entry as the runtime stores it: red, green, blue, then alpha in the flags byte.
struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 0;
};

// Level 0 of a texture. For P8 the palette is the device's current one (256 entries).
struct TextureView {
  const uint8_t* bits = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  uint32_t format = 0;
  const PaletteEntry* palette = nullptr;
  bool bound() const { return bits != nullptr; }
};

struct TargetView {
  uint8_t* bits = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  uint32_t format = 0;
};

struct StageState {
  uint32_t color_op = top::kDisable;
  uint32_t color_arg1 = ta::kTexture;
  uint32_t color_arg2 = ta::kCurrent;
  uint32_t alpha_op = top::kDisable;
  uint32_t alpha_arg1 = ta::kTexture;
  uint32_t alpha_arg2 = ta::kCurrent;
  uint32_t result_arg = ta::kCurrent;
  uint32_t tex_coord_index = 0;
  uint32_t transform_flags = ttff::kDisable;
};

struct SamplerState {
  uint32_t address_u = address::kWrap;
  uint32_t address_v = address::kWrap;
  uint32_t border_color = 0;
  uint32_t mag_filter = filter::kPoint;
  uint32_t min_filter = filter::kPoint;
  uint32_t mip_filter = filter::kNone;
};

// The states of one draw, at Direct3D 9's documented defaults except where noted: stage 0
// modulates texture and current colour and selects texture alpha, the later stages are off.
struct DrawState {
  uint32_t fill_mode = fill::kSolid;
  uint32_t shade_mode = shade::kGouraud;
  uint32_t cull_mode = cull::kCcw;
  bool alpha_test_enable = false;
  uint32_t alpha_ref = 0;
  uint32_t alpha_func = cmp::kAlways;
  bool alpha_blend_enable = false;
  uint32_t src_blend = blend::kOne;
  uint32_t dest_blend = blend::kZero;
  uint32_t blend_op = blendop::kAdd;
  bool separate_alpha_blend_enable = false;
  uint32_t src_blend_alpha = blend::kOne;
  uint32_t dest_blend_alpha = blend::kZero;
  uint32_t blend_op_alpha = blendop::kAdd;
  bool fog_enable = false;
  uint32_t fog_color = 0;
  uint32_t fog_table_mode = fog::kNone;
  uint32_t fog_vertex_mode = fog::kNone;
  float fog_start = 0.0f;
  float fog_end = 1.0f;
  float fog_density = 1.0f;
  bool range_fog_enable = false;
  bool specular_enable = false;
  bool lighting = true;
  bool clipping = true;
  bool scissor_test_enable = false;
  Rect scissor;
  // Features the rasterizer does not have; a draw asking for one is reported.
  bool depth_test = false;
  bool stencil_test = false;
  uint32_t coordinate_wrap = 0;  // D3DRS_WRAPn bits
  uint32_t color_write_enable = 0xF;
  uint32_t texture_factor = 0xFFFFFFFF;
  StageState stages[kStages];
  SamplerState samplers[kStages];
  Matrix world;
  Matrix view;
  Matrix projection;
  Matrix texture_transform[kStages];
  Viewport viewport;

  DrawState() {
    stages[0].color_op = top::kModulate;
    stages[0].alpha_op = top::kSelectArg1;
  }
};

// One draw: vertices in the given FVF starting at the first vertex the draw reads, optional
// 16- or 32-bit indices (relative to that vertex), the states, the eight stage textures and the
// target.
struct DrawCall {
  PrimitiveType type = PrimitiveType::kTriangleList;
  uint32_t primitive_count = 0;
  uint32_t fvf = 0;
  const uint8_t* vertices = nullptr;
  uint32_t stride = 0;
  uint32_t vertex_count = 0;  // vertices readable from `vertices` (bounds the indices)
  const void* indices = nullptr;
  bool indices_32bit = false;
  const DrawState* state = nullptr;
  TextureView textures[kStages];
  TargetView target;
};

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
