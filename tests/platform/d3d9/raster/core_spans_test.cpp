// The specialised spans against the generic per-pixel path, on every instruction set this
// machine runs: spans of every length and start over texels with every alpha, read one after
// another or stepped along and across the texture, point-sampled or filtered, under each blend,
// alpha test and colour source the spans take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d9/raster/soft/fast_spans.h"
#include "platform/d3d9/raster/soft/span_counts.h"
#include "raster_fixture.h"

namespace {

using namespace raster_test;

constexpr int kTexWidth = 128;
constexpr int kRows = 48;

struct Blending {
  bool on;
  uint32_t src, dest;
  bool max_alpha = false;  // the alpha keeps the larger of source and destination
  const char* name = "";   // of its case, where each blend is a case of its own
};

// How a row's texels follow its pixels: texels per pixel along u and along v.
struct Mapping {
  float du, dv;
};

// One quad per row: row r covers pixels [x, x + w) with w from 1 to kRows, texels from a
// row-dependent place, stepping by `m` per pixel.
std::vector<TlVertex> rows_of_quads(Mapping m, bool gouraud) {
  std::vector<TlVertex> v;
  for (int r = 0; r < kRows; ++r) {
    const int w = 1 + r, x = r % 5, tx = (r * 3) % 7;
    const float ty = m.dv != 0 ? float(r / 2) : float(r);
    const float u0 = float(tx) / kTexWidth, u1 = (float(tx) + m.du * w) / kTexWidth;
    const float v0 = ty / kRows, v1 = (ty + 1) / kRows, skew = m.dv * w / kRows;
    const uint32_t c0 = gouraud ? 0xFF20C0FFu : 0xC0FFE0A0u, c1 = gouraud ? 0x80FF4010u : c0;
    const float x0 = x - 0.5f, x1 = x + w - 0.5f, y0 = r - 0.5f, y1 = r + 0.5f;
    const TlVertex a = tl(x0, y0, c0, u0, v0), b = tl(x1, y0, c1, u1, v0 + skew), c = tl(x0, y1, c0, u0, v1),
                   d = tl(x1, y1, c1, u1, v1 + skew);
    v.insert(v.end(), {a, b, c, b, d, c});
  }
  return v;
}

// Texels cycling through every alpha, with runs of clear and of opaque ones long enough to fill
// whole vectors.
Texture sample_texture(uint32_t format) {
  Texture t(kTexWidth, kRows);
  t.format = format;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) {
      const int k = x + 3 * y;
      const uint32_t alpha = (k / 16) % 4 == 0 ? 0 : (k / 16) % 4 == 1 ? 255 : uint32_t(k * 37 + y) & 0xFF;
      t.at(x, y) = alpha << 24 | (uint32_t(k * 0x9E3779B9u) >> 8);
    }
  return t;
}

Canvas draw(const DrawState& s, const Texture* tex, uint32_t target, const std::vector<TlVertex>& v,
            bool specialised) {
  Canvas canvas(64, kRows, 0x80336699u, target);
  DrawCall call = make_call(PrimitiveType::kTriangleList, static_cast<uint32_t>(v.size() / 3), v, s, canvas);
  if (tex) call.textures[0] = tex->view();
  Rasterizer r(1);
  r.set_specialised_spans(specialised);
  EXPECT_EQ(r.draw(call), DrawStatus::kDrawn);
  return canvas;
}

// The generic path takes no instruction set of the spans: one drawing of it is the reference for
// the spans of every set, which costs a third of drawing it again for each.
Canvas draw_generic(const DrawState& s, const Texture* tex, uint32_t target, const std::vector<TlVertex>& v) {
  set_span_isa(platform::best_vector_isa());
  return draw(s, tex, target, v, false);
}

std::vector<VectorIsa> vector_isas_here() {
  std::vector<VectorIsa> isas;
  for (VectorIsa isa : {VectorIsa::kScalar, VectorIsa::kSse2, VectorIsa::kAvx2})
    if (platform::runs_vector_isa(isa)) isas.push_back(isa);
  return isas;
}

// The blends the spans take, each a case of its own: together they are the program's longest run.
const Blending kBlends[] = {{false, blend::kOne, blend::kZero, false, "Off"},
                            {true, blend::kSrcAlpha, blend::kInvSrcAlpha, false, "SrcAlphaInvSrcAlpha"},
                            {true, blend::kOne, blend::kInvSrcAlpha, false, "OneInvSrcAlpha"},
                            {true, blend::kSrcAlpha, blend::kOne, false, "SrcAlphaOne"},
                            {true, blend::kSrcAlpha, blend::kInvSrcAlpha, true, "SrcAlphaInvSrcAlphaMaxAlpha"},
                            {true, blend::kOne, blend::kInvSrcAlpha, true, "OneInvSrcAlphaMaxAlpha"},
                            {true, blend::kSrcAlpha, blend::kOne, true, "SrcAlphaOneMaxAlpha"}};

class RasterSpansUnderABlend : public ::testing::TestWithParam<Blending> {};

TEST_P(RasterSpansUnderABlend, EverySpanAgreesWithTheGenericPathOnEveryInstructionSet) {
  const Blending& b = GetParam();
  // The 16-bit textures read the first half of each row's words as their texels.
  const Texture textures[] = {sample_texture(fmt::kA8R8G8B8), sample_texture(fmt::kX8R8G8B8),
                              sample_texture(fmt::kR5G6B5), sample_texture(fmt::kA4R4G4B4)};
  // Consecutive texels, every other one, three to four pixels, and a slant down the texture.
  const Mapping mappings[] = {{1, 0}, {2, 0}, {0.75f, 0}, {1.25f, 0.25f}};
  const std::vector<VectorIsa> isas = vector_isas_here();
  for (uint32_t ref : {0u, 100u, 300u})  // 300: no alpha test
    for (const Texture* tex : {&textures[0], &textures[1], &textures[2], &textures[3],
                               static_cast<const Texture*>(nullptr)})
      for (uint32_t target : {fmt::kA8R8G8B8, fmt::kX8R8G8B8})
        for (Mapping m : mappings)
          for (bool gouraud : {false, true})
            for (uint32_t filtering : {filter::kPoint, filter::kLinear}) {
              DrawState s = plain_state();
              s.samplers[0].address_u = s.samplers[0].address_v = address::kClamp;
              s.samplers[0].mag_filter = s.samplers[0].min_filter = filtering;
              s.alpha_blend_enable = b.on;
              s.src_blend = b.src;
              s.dest_blend = b.dest;
              s.separate_alpha_blend_enable = b.max_alpha;
              s.blend_op_alpha = b.max_alpha ? blendop::kMax : blendop::kAdd;
              s.alpha_test_enable = ref <= 255;
              s.alpha_func = cmp::kGreater;
              s.alpha_ref = ref;
              const auto v = rows_of_quads(m, gouraud);
              const Canvas generic = draw_generic(s, tex, target, v);
              for (VectorIsa isa : isas) {
                set_span_isa(isa);
                const Canvas fast = draw(s, tex, target, v, true);
                ASSERT_EQ(fast.bytes, generic.bytes)
                    << "isa " << int(isa) << " blend " << b.src << "/" << b.dest << (b.max_alpha ? " max alpha" : "")
                    << " ref " << ref << " texture " << (tex ? tex->format : 0) << " target " << target
                    << " mapping " << m.du << "," << m.dv << (gouraud ? " gouraud" : " flat")
                    << (filtering == filter::kLinear ? " linear" : " point");
              }
            }
  set_span_isa(platform::best_vector_isa());
}

INSTANTIATE_TEST_SUITE_P(EachBlend, RasterSpansUnderABlend, ::testing::ValuesIn(kBlends),
                         [](const ::testing::TestParamInfo<Blending>& info) { return std::string(info.param.name); });

// Filtered rows that stay on one texture row, from left of the texture to past its right edge
// and from above its top row to below its bottom one, under every addressing mode, at a third
// more texels than pixels (a 64-texel picture on 48 pixels) and at others up to four; level, or
// slanting so little that some rows keep one texel coordinate t from end to end and others not.
// The colour is white with alpha, which leaves opaque texels their colour (point-sampled too),
// and the border colour clear in part or opaque.
TEST(RasterSpans, FilteredRowsAlongTheTextureAgreeWithTheGenericPathUnderEveryAddressing) {
  const Texture textures[] = {sample_texture(fmt::kA8R8G8B8), sample_texture(fmt::kX8R8G8B8),
                              sample_texture(fmt::kR5G6B5)};
  const std::vector<VectorIsa> isas = vector_isas_here();
  for (const Texture& tex : textures)
    for (uint32_t mode : {address::kWrap, address::kMirror, address::kClamp, address::kBorder})
      for (float du : {4.0f / 3.0f, 0.5f, 3.5f, 4.0f})
        for (float slant : {0.0f, 1e-4f})
          for (uint32_t filtering : {filter::kLinear, filter::kPoint})
            for (uint32_t border : {0x80C04020u, 0xFFC04020u}) {
          std::vector<TlVertex> v;
          for (int r = 0; r < kRows; ++r) {
            const int w = 1 + r, x = r % 5;
            const float ty = float(r) - 1.5f, u0 = (float(r % 9) - 4.5f) / kTexWidth;
            const float u1 = u0 + du * w / kTexWidth, v0 = ty / kRows, v1 = (ty + 1) / kRows;
            const float x0 = x - 0.5f, x1 = x + w - 0.5f, y0 = r - 0.5f, y1 = r + 0.5f;
            const TlVertex a = tl(x0, y0, 0xC0FFFFFFu, u0, v0), b = tl(x1, y0, 0xC0FFFFFFu, u1, v0 + slant),
                           c = tl(x0, y1, 0xC0FFFFFFu, u0, v1), d = tl(x1, y1, 0xC0FFFFFFu, u1, v1 + slant);
            v.insert(v.end(), {a, b, c, b, d, c});
          }
          // Over them two triangles whose rows all start at their upright left edge, narrowing
          // down the one and widening down the other.
          v.insert(v.end(), {tl(-0.5f, -0.5f, 0xC0FFFFFFu, -0.1f, 0.2f), tl(39.5f, -0.5f, 0xC0FFFFFFu, 1.3f, 0.2f),
                             tl(-0.5f, 47.5f, 0xC0FFFFFFu, -0.1f, 0.9f), tl(2.5f, -0.5f, 0xC0FFFFFFu, 0.1f, 0.1f),
                             tl(62.5f, 47.5f, 0xC0FFFFFFu, 1.2f, 0.8f), tl(2.5f, 47.5f, 0xC0FFFFFFu, 0.1f, 0.8f)});
          DrawState s = plain_state();
          s.samplers[0].address_u = s.samplers[0].address_v = mode;
          s.samplers[0].border_color = border;
          s.samplers[0].mag_filter = s.samplers[0].min_filter = filtering;
          s.alpha_blend_enable = true;
          s.src_blend = blend::kSrcAlpha;
          s.dest_blend = blend::kInvSrcAlpha;
          const Canvas generic = draw_generic(s, &tex, fmt::kA8R8G8B8, v);
          for (VectorIsa isa : isas) {
            set_span_isa(isa);
            const Canvas fast = draw(s, &tex, fmt::kA8R8G8B8, v, true);
            ASSERT_EQ(fast.bytes, generic.bytes)
                << "isa " << int(isa) << " texture " << tex.format << " address " << mode << " du " << du << " slant "
                << slant << (filtering == filter::kLinear ? " linear" : " point") << " border " << border;
          }
        }
  set_span_isa(platform::best_vector_isa());
}

// An upright 16-bit picture at one texel a pixel, as the screens' backgrounds are drawn: its rows
// are read where they lie, eight pixels at a time, the pixels after the last eight through the
// row of converted texels. Spans of 8 to 55 pixels from every texel column of a group, under each
// blend and colour, with and without the alpha test.
TEST(RasterSpans, UprightSixteenBitRowsReadInPlaceAgreeWithTheGenericPath) {
  if (!platform::runs_vector_isa(VectorIsa::kAvx2)) GTEST_SKIP() << "no AVX2 here";
  const Texture tex = sample_texture(fmt::kR5G6B5);
  std::vector<TlVertex> v;
  for (int r = 0; r < kRows; ++r) {
    const int w = 8 + r, x = r % 7, tx = r % 9;
    const float u0 = float(tx) / kTexWidth, u1 = float(tx + w) / kTexWidth, v0 = float(r) / kRows,
                v1 = float(r + 1) / kRows;
    const float x0 = x - 0.5f, x1 = x + w - 0.5f, y0 = r - 0.5f, y1 = r + 0.5f;
    const uint32_t c = r % 3 == 0 ? 0xFFFFFFFFu : r % 3 == 1 ? 0x80FFFFFFu : 0xC0FF8040u;
    const TlVertex a = tl(x0, y0, c, u0, v0), b = tl(x1, y0, c, u1, v0), d = tl(x0, y1, c, u0, v1),
                   e = tl(x1, y1, c, u1, v1);
    v.insert(v.end(), {a, b, d, b, e, d});
  }
  for (const Blending& b : {Blending{false, blend::kOne, blend::kZero}, Blending{true, blend::kSrcAlpha, blend::kInvSrcAlpha}})
    for (uint32_t ref : {100u, 300u})
      for (uint32_t target : {fmt::kA8R8G8B8, fmt::kX8R8G8B8}) {
        DrawState s = plain_state();
        s.samplers[0].address_u = s.samplers[0].address_v = address::kClamp;
        s.samplers[0].mag_filter = s.samplers[0].min_filter = filter::kPoint;
        s.alpha_blend_enable = b.on;
        s.src_blend = b.src;
        s.dest_blend = b.dest;
        s.alpha_test_enable = ref <= 255;
        s.alpha_func = cmp::kGreater;
        s.alpha_ref = ref;
        set_span_isa(VectorIsa::kAvx2);
        platform::d3d9::soft::reset_span_counts();
        const Canvas fast = draw(s, &tex, target, v, true);
        const platform::d3d9::soft::SpanCounts counts = platform::d3d9::soft::span_counts();
        const Canvas generic = draw(s, &tex, target, v, false);
        ASSERT_EQ(fast.bytes, generic.bytes) << "blend " << b.on << " ref " << ref << " target " << target;
        if (platform::d3d9::soft::span_counting()) {
          EXPECT_GT(counts.of(platform::d3d9::soft::SpanRoutine::kTexelsInPlace), 0u) << "the rows were not read in place";
        }
      }
  set_span_isa(platform::best_vector_isa());
}

}  // namespace
