// Frames of many mixed draws recorded in the rasterizer core and filled in one flush each: the
// same bytes for any thread count and as when every draw is filled on its own. While a frame is
// recorded the workers already fill it (ending and resuming whenever the first frame's storage
// grows); the draws' primitives are set up by whichever thread needs them first. So this is
// also the test the thread sanitizer runs.
#include <gtest/gtest.h>

#include <vector>

#include "raster_fixture.h"

namespace {

using namespace raster_test;

std::vector<uint8_t> frame(int threads, bool one_at_a_time) {
  Canvas canvas(97, 83, 0xFF102030u);
  Texture sprite(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      sprite.at(x, y) = uint32_t(17 * ((x ^ y) & 15)) << 24 | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x40u;
  Rasterizer raster(threads);

  DrawState textured = plain_state();
  textured.alpha_blend_enable = true;
  textured.src_blend = blend::kSrcAlpha;
  textured.dest_blend = blend::kInvSrcAlpha;
  DrawState untextured = textured;
  untextured.stages[0].color_op = top::kSelectArg1;
  untextured.stages[0].color_arg1 = ta::kDiffuse;
  untextured.stages[0].alpha_op = top::kSelectArg1;
  untextured.stages[0].alpha_arg1 = ta::kDiffuse;
  DrawState lines = untextured;

  // Every draw's vertices and indices are gone before the flush: a recorded draw keeps its own.
  auto record = [&](const DrawCall& call) {
    ASSERT_EQ(one_at_a_time ? raster.draw(call) : raster.record(call), DrawStatus::kDrawn);
  };
  // The second frame, over the first, records into storage the first left grown.
  for (int i = 0; i < 240; ++i) {
    if (i == 120) raster.flush();
    const float x = float((i * 29) % 110) - 12.25f, y = float((i * 17) % 95) - 9.5f;
    const uint32_t tint = 0xFF000000u | uint32_t(i * 0x0A1B2C);
    if (i % 40 == 7) {
      // A batch over the whole canvas in one draw: sprites, some turned, as one indexed list,
      // each thread setting up only the ones reaching its own rows.
      std::vector<TlVertex> v;
      std::vector<uint16_t> indices;
      for (int k = 0; k < 30; ++k) {
        const float bx = float((k * 37 + i) % 100) - 6.5f, by = float((k * 23 + i) % 90) - 5.25f;
        std::vector<TlVertex> q = quad(bx, by, bx + 9 + k % 4, by + 7 + k % 5, 0xB0FFFFFFu ^ uint32_t(k * 0x10305));
        if (k % 3 == 0) q[3].x += 2.5f;  // no longer a rectangle
        const uint16_t base = uint16_t(v.size());
        for (uint16_t j : {0, 1, 2, 2, 1, 3}) indices.push_back(uint16_t(base + j));
        v.insert(v.end(), q.begin(), q.end());
      }
      DrawCall c = make_call(PrimitiveType::kTriangleList, 60, v, textured, canvas);
      c.indices = indices.data();
      c.textures[0] = sprite.view();
      record(c);
      continue;
    }
    switch (i % 5) {
      case 0:
      case 1: {  // sprites, some through indices
        const std::vector<TlVertex> v = quad(x, y, x + 16 + i % 7, y + 16, i % 2 ? tint | 0xFFFFFF : 0xC0FFFFFFu);
        const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
        DrawCall c = make_call(PrimitiveType::kTriangleStrip, 2, v, textured, canvas);
        if (i % 2) {
          c.type = PrimitiveType::kTriangleList;
          c.indices = indices.data();
        }
        c.textures[0] = sprite.view();
        record(c);
        break;
      }
      case 2: {  // a Gouraud triangle
        const std::vector<TlVertex> v = {tl(x, y, tint), tl(x + 30.5f, y + 4, 0x80FFFFFFu),
                                         tl(x + 8, y + 27.25f, 0xFF00FF00u)};
        record(make_call(PrimitiveType::kTriangleList, 1, v, untextured, canvas));
        break;
      }
      case 3: {  // transformed by the device, half off the target
        const float l = x / 50 - 1, t = 1 - y / 40;
        const std::vector<MeshVertex> v = {MeshVertex{l, t - 0.4f, 0.5f, tint, 0, 0, 1, 0, 0},
                                           MeshVertex{l + 0.5f, t - 0.3f, 0.5f, tint, 0, 1, 1, 0, 0},
                                           MeshVertex{l + 0.1f, t, 0.5f, 0x80FFFFFFu, 0, 0, 0, 0, 0}};
        DrawCall c = make_call(PrimitiveType::kTriangleList, 1, v, textured, canvas);
        c.textures[0] = sprite.view();
        record(c);
        break;
      }
      default: {  // a line strip
        const std::vector<TlVertex> v = {tl(x, y, tint), tl(x + 40, y + 13, tint), tl(x + 3, y + 31, tint)};
        record(make_call(PrimitiveType::kLineStrip, 2, v, lines, canvas));
        break;
      }
    }
  }
  raster.flush();
  return canvas.bytes;
}

TEST(RasterFrame, ManyMixedDrawsGiveTheSameBytesForAnyThreadCount) {
  const std::vector<uint8_t> one = frame(1, true);
  EXPECT_NE(one, Canvas(97, 83, 0xFF102030u).bytes) << "nothing was drawn";
  EXPECT_EQ(frame(1, false), one);
  for (int threads : {2, 5, 8}) {
    EXPECT_EQ(frame(threads, false), one) << threads << " threads";
    EXPECT_EQ(frame(threads, true), one) << threads << " threads, one draw at a time";
  }
}

// With sharing off the caller fills every strip itself, to the same bytes.
TEST(RasterFrame, WithSharingOffTheCallerFillsEveryStripAlone) {
  const auto draw = [](Rasterizer& raster, Canvas& canvas) {
    DrawState blended = plain_state();
    blended.alpha_blend_enable = true;
    blended.src_blend = blend::kSrcAlpha;
    blended.dest_blend = blend::kInvSrcAlpha;
    blended.stages[0].color_op = top::kSelectArg1;
    blended.stages[0].color_arg1 = ta::kDiffuse;
    blended.stages[0].alpha_op = top::kSelectArg1;
    blended.stages[0].alpha_arg1 = ta::kDiffuse;
    for (int i = 0; i < 3; ++i) {
      const std::vector<TlVertex> v = quad(-3.5f + i, -2, 100, 90, 0x60FFFFFFu ^ uint32_t(i * 0x304050));
      ASSERT_EQ(raster.record(make_call(PrimitiveType::kTriangleStrip, 2, v, blended, canvas)), DrawStatus::kDrawn);
    }
    raster.flush();
  };
  Canvas alone(97, 83, 0xFF102030u);
  Rasterizer one(1);
  draw(one, alone);

  Canvas shared_off(97, 83, 0xFF102030u);
  Rasterizer raster(8);
  EXPECT_TRUE(raster.sharing());
  raster.set_sharing(false);
  draw(raster, shared_off);
  EXPECT_EQ(shared_off.bytes, alone.bytes);
  EXPECT_EQ(raster.strips_filled(), 11u);  // of 8 rows each
  EXPECT_EQ(raster.worker_strips_filled(), 0u);
  // Kept across a new thread count.
  raster.set_threads(4);
  EXPECT_FALSE(raster.sharing());
  draw(raster, shared_off);
  EXPECT_EQ(raster.strips_filled(), 22u);
  EXPECT_EQ(raster.worker_strips_filled(), 0u);
}

}  // namespace
