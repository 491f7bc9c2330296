// The pinned arithmetic: products, conversions, stage operations, alpha test, fog and blends.
#include <gtest/gtest.h>

#include "platform/d3d9/raster/soft/color_math.h"
#include "platform/d3d9/raster/soft/pixel_formats.h"
#include "platform/d3d9/raster/soft/sampler.h"
#include "platform/d3d9/raster/soft/shader.h"

namespace {

using namespace platform::d3d9::soft;

// Both helpers are checked against plain integer division. The largest sum mul255 has to divide is
// 255 * 255 + 127 = 65152, which lies inside the range tested for div255. Adding 127 before
// dividing rounds to nearest, and as 255 is odd there is never an exact tie.
TEST(RasterArithmetic, ProductsRoundAsPinned) {
  for (uint32_t x = 0; x < 65535; ++x) ASSERT_EQ(div255(x), x / 255) << x;
  for (uint32_t a = 0; a < 256; ++a) {
    for (uint32_t b = 0; b < 256; ++b) ASSERT_EQ(mul255(a, b), (a * b + 127) / 255);
  }
  EXPECT_EQ(mul255(255, 200), 200u);
  EXPECT_EQ(mul255(128, 128), 64u);   // 16384 + 127 = 16511, / 255 = 64.7
  EXPECT_EQ(mul255(1, 128), 1u);      // 0.502 rounds up
  EXPECT_EQ(mul255(1, 127), 0u);
}

// A 4, 5 or 6 bit channel must survive widening to 8 bits and narrowing again; otherwise reading a
// target and writing it back would change its colours. Both directions round to nearest: 15 of 31
// is 123.4 and gives 123, 32 of 63 is 129.5 and gives 130.
TEST(RasterArithmetic, ChannelWidthsRoundTrip) {
  for (uint32_t max : {15u, 31u, 63u}) {
    for (uint32_t x = 0; x <= max; ++x) EXPECT_EQ(narrow_channel(widen_channel(x, max), max), x);
  }
  EXPECT_EQ(widen_channel(15, 31), 123u);
  EXPECT_EQ(widen_channel(32, 63), 130u);
  EXPECT_EQ(narrow_channel(132, 31), 16u);  // 16.05
  EXPECT_EQ(narrow_channel(4, 31), 0u);     // 0.49
}

// The bytes stand in memory order, lowest first, so a 16-bit texel of {0x1F, 0xF8} is the value
// 0xF81F.
struct TexelCase {
  uint32_t format;
  std::vector<uint8_t> bytes;
  uint32_t argb;
};

TEST(RasterArithmetic, TexelFormatsReadAsArgb) {
  PaletteEntry palette[256];
  // The entry's fields are red, green, blue, alpha. Index 3 therefore reads as 0x280A141E: alpha
  // 40, red 10, green 20, blue 30.
  palette[3] = PaletteEntry{10, 20, 30, 40};
  // Formats without alpha bits must read as opaque. A 4-bit channel widens by repeating its digit,
  // so 0x4321 becomes 0x44332211, and a single alpha bit becomes 0 or 255.
  const TexelCase cases[] = {
      {fmt::kA8R8G8B8, {0x44, 0x33, 0x22, 0x11}, 0x11223344u},
      {fmt::kX8R8G8B8, {0x44, 0x33, 0x22, 0x11}, 0xFF223344u},
      {fmt::kR5G6B5, {0x1F, 0xF8}, 0xFFFF00FFu},  // red and blue full
      {fmt::kR5G6B5, {0xE0, 0x07}, 0xFF00FF00u},
      {fmt::kA4R4G4B4, {0x21, 0x43}, 0x44332211u},
      {fmt::kA1R5G5B5, {0x00, 0x80}, 0xFF000000u},
      {fmt::kA1R5G5B5, {0xFF, 0x7F}, 0x00FFFFFFu},
      {fmt::kX1R5G5B5, {0x00, 0x7C}, 0xFFFF0000u},
      {fmt::kP8, {3}, 0x280A141Eu},
  };
  for (const TexelCase& c : cases) {
    TextureView view{c.bytes.data(), 4, 1, 1, c.format, palette};
    EXPECT_EQ(read_texel(view, c.bytes.data(), 0), c.argb) << "format " << c.format;
  }
  uint8_t index = 7;
  // A paletted texture without a palette reads opaque white for every index instead of following
  // the null pointer.
  TextureView no_palette{&index, 1, 1, 1, fmt::kP8, nullptr};
  EXPECT_EQ(read_texel(no_palette, &index, 0), 0xFFFFFFFFu);
}

TEST(RasterArithmetic, TargetsStoreTheirOwnLayout) {
  uint8_t row[4] = {};
  write_target(fmt::kX8R8G8B8, row, 0, 0x00123456u);
  EXPECT_EQ(read_target(fmt::kA8R8G8B8, row, 0), 0xFF123456u);  // unused byte set
  // Red 255 becomes 31, and green 128 becomes 128 * 63 / 255 = 31.6, stored as 32. Reading back
  // widens 32 to 130 (0x82), so the green differs from what was written, and the lost alpha comes
  // back as 255.
  write_target(fmt::kR5G6B5, row, 0, 0x80FF8000u);
  EXPECT_EQ(row[0] | (row[1] << 8), (31 << 11) | (32 << 5));
  EXPECT_EQ(read_target(fmt::kR5G6B5, row, 0), 0xFFFF8200u);
  // Alpha 127 is just under half, so it is stored as a 0 bit, while the full colour channels
  // survive.
  write_target(fmt::kA1R5G5B5, row, 0, 0x7FFFFFFFu);
  EXPECT_EQ(read_target(fmt::kA1R5G5B5, row, 0), 0x00FFFFFFu);
}

// All cases use a size of 5. Wrapping has to correct C++'s negative remainder: -6 % 5 is -1, which
// must become 4. Mirroring repeats every 10 texels and shows the edge texel twice, so 5 gives 4
// and 10 gives 0. Border mode answers -1 for a position outside the texture.
TEST(RasterArithmetic, AddressModes) {
  struct Case {
    int64_t i;
    uint32_t mode;
    int64_t expected;
  } cases[] = {
      {5, address::kWrap, 0},   {-1, address::kWrap, 4},   {-6, address::kWrap, 4},
      {5, address::kClamp, 4},  {-3, address::kClamp, 0},  {5, address::kMirror, 4},
      {6, address::kMirror, 3}, {-1, address::kMirror, 0}, {10, address::kMirror, 0},
      {5, address::kBorder, -1}, {2, address::kBorder, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(address_texel(c.i, 5, c.mode), c.expected) << c.i << " mode " << c.mode;
}

TEST(RasterArithmetic, LinearSamplingWeighsNeighbours) {
  const uint32_t texels[2] = {0xFF000000u, 0xFFFFFFFFu};
  StageConfig st;
  st.samples = true;
  // The row is 8 bytes long: two texels of 4 bytes each.
  st.texture = TextureView{reinterpret_cast<const uint8_t*>(texels), 8, 2, 1, fmt::kA8R8G8B8, nullptr};
  st.sampler.address_u = address::kClamp;
  st.sampler.address_v = address::kClamp;
  // Texel centres sit at s = 128 and 384 (1/256 texel).
  EXPECT_EQ(sample_texture(st, filter::kLinear, 128, 128), 0xFF000000u);
  EXPECT_EQ(sample_texture(st, filter::kLinear, 384, 128), 0xFFFFFFFFu);
  EXPECT_EQ(sample_texture(st, filter::kLinear, 256, 128), 0xFF808080u);  // 255*128/256 = 127.5 -> 128
  // 192 lies 64/256 past the first centre, so the white texel weighs a quarter.
  EXPECT_EQ(sample_texture(st, filter::kLinear, 192, 128), 0xFF404040u);  // 63.75 -> 64
  EXPECT_EQ(sample_texture(st, filter::kLinear, 0, 128), 0xFF000000u);    // clamped left neighbour
  // Point sampling takes the texel that contains the position, with no half-texel shift, so the
  // switch comes exactly at 256.
  EXPECT_EQ(sample_texture(st, filter::kPoint, 255, 0), 0xFF000000u);
  EXPECT_EQ(sample_texture(st, filter::kPoint, 256, 0), 0xFFFFFFFFu);
  // At s = 0 the two neighbours are texels -1 and 0 with equal weight. Wrapping turns -1 into
  // texel 1, where clamping above gave texel 0 twice.
  st.sampler.address_u = address::kWrap;
  EXPECT_EQ(sample_texture(st, filter::kLinear, 0, 128), 0xFF808080u);  // wraps to the white texel
}

// Builds a pipeline with a single stage from its colour and alpha operations. StageConfig is
// filled by position, so a change in its field order must be followed here and in
// StageOneMasksAlphaAndKeepsColour.
PipelineConfig one_stage(uint32_t cop, uint32_t c1, uint32_t c2, uint32_t aop, uint32_t a1, uint32_t a2) {
  PipelineConfig c;
  c.stage_count = 1;
  c.stages[0] = StageConfig{cop, c1, c2, aop, a1, a2, true, {}, {}, 0, false};
  // Its alpha of 0x80 equals the diffuse alpha in StageOperations, which is why the diffuse and
  // factor blends there expect the same colour.
  c.texture_factor = 0x80402010u;
  return c;
}

TEST(RasterArithmetic, StageOperations) {
  const uint32_t diffuse = 0x80FF8040u, texel = 0x40804020u, specular = 0x11223344u;
  // The channels are chosen so that clamping and rounding show. In kModulate4x green is 4 * 64 *
  // 128 / 255 = 128.5, rounded to 129 (0x81); scaling the already rounded 32 would give 128. In
  // kAddSigned blue is 32 + 64 - 128, which clamps to 0. kBlendTextureAlpha weighs arg1 by 64 and
  // arg2 by 191, so red is (128 * 64 + 255 * 191) / 255 = 223 (0xDF).
  struct Case {
    uint32_t op, arg1, arg2;
    uint32_t expected_rgb;
  } cases[] = {
      {top::kSelectArg1, ta::kTexture, ta::kDiffuse, 0x804020},
      {top::kSelectArg2, ta::kTexture, ta::kDiffuse, 0xFF8040},
      {top::kModulate, ta::kTexture, ta::kDiffuse, 0x802008},   // 128*255, 64*128, 32*64
      {top::kModulate2x, ta::kTexture, ta::kDiffuse, 0xFF4010},
      {top::kModulate4x, ta::kTexture, ta::kDiffuse, 0xFF8120},
      {top::kAdd, ta::kTexture, ta::kDiffuse, 0xFFC060},
      {top::kAddSigned, ta::kTexture, ta::kDiffuse, 0xFF4000},
      {top::kAddSigned2x, ta::kTexture, ta::kDiffuse, 0xFF8000},
      {top::kSubtract, ta::kDiffuse, ta::kTexture, 0x7F4020},
      {top::kBlendTextureAlpha, ta::kTexture, ta::kDiffuse, 0xDF7038},
      {top::kBlendDiffuseAlpha, ta::kTexture, ta::kDiffuse, 0xBF6030},
      {top::kBlendFactorAlpha, ta::kTexture, ta::kDiffuse, 0xBF6030},
      {top::kSelectArg1, ta::kTFactor, ta::kDiffuse, 0x402010},
      {top::kSelectArg1, ta::kSpecular, ta::kDiffuse, 0x223344},
      {top::kSelectArg1, ta::kTexture | ta::kComplement, ta::kDiffuse, 0x7FBFDF},
      {top::kSelectArg1, ta::kTexture | ta::kAlphaReplicate, ta::kDiffuse, 0x404040},
      {top::kSelectArg1, ta::kCurrent, ta::kDiffuse, 0xFF8040},  // stage 0: current is diffuse
  };
  for (const Case& c : cases) {
    // The alpha operation stays fixed on the diffuse alpha, so the 0x80 expected below proves that
    // no colour operation leaks into alpha.
    PipelineConfig cfg = one_stage(c.op, c.arg1, c.arg2, top::kSelectArg1, ta::kDiffuse, ta::kTexture);
    uint32_t out = combine_stages(cfg, diffuse, specular, &texel);
    EXPECT_EQ(out & 0xFFFFFF, c.expected_rgb) << "op " << c.op << " arg1 " << c.arg1;
    EXPECT_EQ(out >> 24, 0x80u);
  }
}

TEST(RasterArithmetic, StageOneMasksAlphaAndKeepsColour) {
  PipelineConfig cfg = one_stage(top::kModulate, ta::kTexture, ta::kDiffuse, top::kModulate, ta::kTexture,
                                 ta::kDiffuse);
  cfg.stage_count = 2;
  cfg.stages[1] = StageConfig{top::kSelectArg2, ta::kTexture, ta::kCurrent, top::kModulate, ta::kCurrent,
                              ta::kTexture, true, {}, {}, 1, false};
  // Indexed by stage. Stage 0 multiplies white by the grey texel; stage 1 keeps that colour and
  // multiplies only alpha, 255 * 128 / 255 = 128.
  const uint32_t texels[2] = {0xFF808080u, 0x80FFFFFFu};
  uint32_t out = combine_stages(cfg, 0xFFFFFFFFu, 0, texels);
  EXPECT_EQ(out, 0x80808080u);
  // A disabled alpha operation passes the current alpha on.
  cfg.stages[1].alpha_op = top::kDisable;
  EXPECT_EQ(combine_stages(cfg, 0xFFFFFFFFu, 0, texels), 0xFF808080u);
  // A stage without a bound texture reads opaque white.
  cfg.stages[0].samples = false;
  cfg.stage_count = 1;
  // White times diffuse is diffuse. The grey in texels[0] must be ignored, because the stage no
  // longer samples.
  EXPECT_EQ(combine_stages(cfg, 0x80402010u, 0, texels), 0x80402010u);
}

// The pixel's alpha is the left operand, so kLess passes 127 against 128. Testing one step below,
// at and above the reference tells all eight functions apart.
TEST(RasterArithmetic, AlphaTestFunctions) {
  const uint32_t ref = 128;
  struct Case {
    uint32_t func;
    bool below, equal, above;
  } cases[] = {
      {cmp::kNever, false, false, false},     {cmp::kLess, true, false, false},
      {cmp::kEqual, false, true, false},      {cmp::kLessEqual, true, true, false},
      {cmp::kGreater, false, false, true},    {cmp::kNotEqual, true, false, true},
      {cmp::kGreaterEqual, false, true, true}, {cmp::kAlways, true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(alpha_test_passes(c.func, 127, ref), c.below) << c.func;
    EXPECT_EQ(alpha_test_passes(c.func, 128, ref), c.equal) << c.func;
    EXPECT_EQ(alpha_test_passes(c.func, 129, ref), c.above) << c.func;
  }
}

TEST(RasterArithmetic, Blends) {
  // Every case blends source 0x80FF0000 onto destination 0x400000FF. Red comes only from the
  // source and blue only from the destination, so each channel shows which factor was applied. The
  // alphas of 128 and 64 differ, so minimum, maximum and the direction of a subtraction can be
  // told apart.
  struct Case {
    uint32_t src, dest, op, src_a, dest_a, op_a;
    uint32_t expected;
  } cases[] = {
      // SRCALPHA / INVSRCALPHA: red 255*128 -> 128, blue 255*127 -> 127, alpha 128*128 + 64*127 -> 96
      {blend::kSrcAlpha, blend::kInvSrcAlpha, blendop::kAdd, blend::kSrcAlpha, blend::kInvSrcAlpha,
       blendop::kAdd, 0x6080007Fu},
      {blend::kOne, blend::kZero, blendop::kAdd, blend::kOne, blend::kZero, blendop::kAdd, 0x80FF0000u},
      {blend::kZero, blend::kOne, blendop::kAdd, blend::kZero, blend::kOne, blendop::kAdd, 0x400000FFu},
      {blend::kOne, blend::kOne, blendop::kAdd, blend::kOne, blend::kOne, blendop::kAdd, 0xC0FF00FFu},
      // multiply: ZERO / SRCCOLOR
      {blend::kZero, blend::kSrcColor, blendop::kAdd, blend::kZero, blend::kSrcColor, blendop::kAdd,
       0x20000000u},
      // additive SRCALPHA / ONE
      {blend::kSrcAlpha, blend::kOne, blendop::kAdd, blend::kSrcAlpha, blend::kOne, blendop::kAdd,
       0x808000FFu},
      // separate alpha with MAX ignores the factors
      {blend::kSrcAlpha, blend::kInvSrcAlpha, blendop::kAdd, blend::kZero, blend::kZero, blendop::kMax,
       0x8080007Fu},
      {blend::kOne, blend::kOne, blendop::kRevSubtract, blend::kOne, blend::kOne, blendop::kSubtract,
       0x400000FFu},
      {blend::kOne, blend::kOne, blendop::kMin, blend::kOne, blend::kOne, blendop::kMin, 0x40000000u},
  };
  for (const Case& c : cases) {
    // A fresh configuration for each case, so no factor carries over from the one before.
    PipelineConfig cfg;
    cfg.blend = true;
    cfg.src_blend = c.src, cfg.dest_blend = c.dest, cfg.blend_op = c.op;
    cfg.src_blend_alpha = c.src_a, cfg.dest_blend_alpha = c.dest_a, cfg.blend_op_alpha = c.op_a;
    EXPECT_EQ(blend_pixel(cfg, 0x80FF0000u, 0x400000FFu), c.expected) << c.src << "/" << c.dest << " op " << c.op;
  }
}

// The factor is the share of the pixel's own colour: 255 means no fog, 0 means fog alone. Fog
// changes only the colour channels, so the pixel keeps its alpha of 0x80 although the fog colour
// carries 0xFF.
TEST(RasterArithmetic, ExpFog) {
  PipelineConfig cfg;
  cfg.fog_mode = fog::kExp;
  cfg.fog_density = 0.5f;
  EXPECT_EQ(table_fog_factor(cfg, 0.0f), 255u);
  EXPECT_EQ(table_fog_factor(cfg, 2.0f), 94u);  // e^-1 * 255 = 93.8
  // e^-500 is far below one step, so a distant pixel must reach exactly 0.
  EXPECT_EQ(table_fog_factor(cfg, 1000.0f), 0u);
  // 94 parts colour, 161 parts fog: red 255 -> 94, blue 0 -> 161 from a blue fog.
  EXPECT_EQ(apply_fog(0x80FF0000u, 94, 0xFF0000FFu), 0x805E00A1u);
}

}  // namespace
