// Drawing states and the untextured primitives: what reaches the device for each call, and the
// pixels a filled rectangle covers.
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "q/g/d3d/device.h"

namespace d3d_interface_test {
namespace {

using Loom::Color;
using Loom::Graphics;
using Loom::Rect;

class PrimitivesTest : public DrawingTest {};

TEST_F(PrimitivesTest, FillRectCoversWholePixelsFromHalfPixelCorners) {
  OpenScreen();
  {
    Graphics g(d3d_->GetScreen());
    g.SetColor(Color(255, 0, 0));
    g.FillRect(10, 20, 30, 40);
  }
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const td::DrawRecord& r = draws[0];
  EXPECT_EQ(r.method, "DrawPrimitiveUP");
  EXPECT_EQ(r.type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(r.primitive_count, 2u);
  // 0x2C4 is a transformed position, diffuse, specular and two texture coordinate sets: 16 + 4 + 4
  // + 2 * 8 = 40 bytes, the stride checked next.
  EXPECT_EQ(r.fvf, 0x2C4u);
  EXPECT_EQ(r.stride, 40u);
  EXPECT_EQ(r.textures[0], nullptr);
  // Strip order is top left, top right, bottom left, bottom right. Direct3D 9 puts pixel centres
  // on whole coordinates, so edges at 9.5 and 39.5 take in exactly the pixels 10 to 39.
  const float corners[4][2] = {{9.5f, 19.5f}, {39.5f, 19.5f}, {9.5f, 59.5f}, {39.5f, 59.5f}};
  for (UINT i = 0; i < 4; ++i) {
    EXPECT_EQ(VertexX(r, i), corners[i][0]) << i;
    EXPECT_EQ(VertexY(r, i), corners[i][1]) << i;
    // The diffuse colour follows the 16 bytes of position.
    EXPECT_EQ(r.vertex_dword(i, 16), 0xFFFF0000u);
  }

  const td::Pixels pixels = BackBuffer();
  // The bounds start inverted, so the first red pixel sets all four, and with no red pixel right
  // stays at -1.
  int left = pixels.width, top = pixels.height, right = -1, bottom = -1, count = 0;
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x)
      if ((pixels.at(x, y) & 0xFFFFFF) == 0xFF0000) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        ++count;
      }
  EXPECT_EQ(left, 10);
  EXPECT_EQ(right, 39);
  EXPECT_EQ(top, 20);
  EXPECT_EQ(bottom, 59);
  // The count equals the area of the bounds, so the rectangle has no holes.
  EXPECT_EQ(count, 30 * 40);
}

TEST_F(PrimitivesTest, AMinimizedWindowDrawsNothingAndOpensNoFrame) {
  OpenScreen();
  app_->mMinimized = true;
  Graphics g(d3d_->GetScreen());
  g.SetColor(Color(255, 255, 255));
  g.FillRect(0, 0, 10, 10);
  g.DrawLine(0, 0, 10, 10);
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(td::calls("BeginScene"), 0u);
  // The frame must not be marked as started, because no scene was opened for it to end.
  EXPECT_FALSE(d3d_->mFrameStarted);
  app_->mMinimized = false;
}

TEST_F(PrimitivesTest, BlendModesAndTheFrameDefaults) {
  OpenScreen();
  Graphics g(d3d_->GetScreen());
  // The colour stays the same for all four fills, so the draws differ only by state.
  g.SetColor(Color(10, 20, 30));
  // The first primitive of a frame runs with the frame's alpha test, later ones with the context's.
  g.FillRect(0, 0, 4, 4);
  g.SetDrawMode(1);
  g.FillRect(0, 0, 4, 4);
  g.SetDrawMode(2);
  g.FillRect(0, 0, 4, 4);
  g.SetDrawMode(0);
  g.FillRect(0, 0, 4, 4);
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[0].render_states[D3DRS_ALPHATESTENABLE], DWORD(TRUE));
  EXPECT_EQ(draws[0].render_states[D3DRS_ALPHAFUNC], DWORD(D3DCMP_GREATER));
  EXPECT_EQ(draws[1].render_states[D3DRS_ALPHATESTENABLE], DWORD(FALSE));
  // One row per fill, in the mode order 0, 1, 2, 0: ordinary alpha blending, adding to the target,
  // multiplying the target by the source colour, and alpha blending again to show that mode 0
  // undoes the others.
  const DWORD blends[4][2] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                              {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                              {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
                              {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(draws[i].render_states[D3DRS_SRCBLEND], blends[i][0]) << i;
    EXPECT_EQ(draws[i].render_states[D3DRS_DESTBLEND], blends[i][1]) << i;
    EXPECT_EQ(draws[i].render_states[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
    // The scissor stays on even without a narrower clip, and then covers the whole 800 x 600
    // screen.
    EXPECT_EQ(draws[i].render_states[D3DRS_SCISSORTESTENABLE], DWORD(TRUE));
    EXPECT_EQ(draws[i].scissor.right, 800);
    EXPECT_EQ(draws[i].scissor.bottom, 600);
  }
  // The scene opened once, the frame's float clip is the rendering size.
  EXPECT_EQ(td::calls("BeginScene"), 1u);
  EXPECT_EQ(g.GetViewport().right, 800.0f);
  EXPECT_EQ(g.GetViewport().bottom, 600.0f);
}

TEST_F(PrimitivesTest, PowerOfTwoImagesWrapAsTheContextSaysOthersClamp) {
  OpenScreen();
  auto square = MakeImage(app_.get(), 256, 256, [](int, int) { return 0xFF808080u; });
  auto wide = MakeImage(app_.get(), 200, 256, [](int, int) { return 0xFF808080u; });
  Graphics g(d3d_->GetScreen());
  // Only U is set to wrap, so V shows that the two directions are handled apart.
  g.SetTextureWrapU(true);
  g.DrawImage(square.get(), 0, 0);
  g.DrawImage(wide.get(), 0, 0);
  const auto draws = Draws();
  // An image may take several draws, one per texture piece, so the first draw is known to be the
  // square image's and the last the wide one's.
  ASSERT_GE(draws.size(), 2u);
  EXPECT_EQ(draws.front().sampler_states[0][D3DSAMP_ADDRESSU], DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(draws.front().sampler_states[0][D3DSAMP_ADDRESSV], DWORD(D3DTADDRESS_CLAMP));
  EXPECT_EQ(draws.back().sampler_states[0][D3DSAMP_ADDRESSU], DWORD(D3DTADDRESS_CLAMP));
}

TEST_F(PrimitivesTest, LinesAndPolygons) {
  OpenScreen();
  Graphics g(d3d_->GetScreen());
  const int two[] = {0, 0, 10, 0};
  // Two points enclose no area, so the polygon is dropped before it reaches the device.
  d3d_->FillPolygon(two, 2, nullptr, Color(255, 255, 255), 0, 0, 0, &g);
  EXPECT_TRUE(Draws().empty());

  const int five[] = {0, 0, 10, 0, 12, 5, 5, 10, 0, 5};
  // Five points make a fan of 5 - 2 = 3 triangles. The offset is added to each point, so the
  // third, (12, 5), arrives at (112, 55), without the half pixel shift of filled rectangles.
  d3d_->FillPolygon(five, 5, nullptr, Color(255, 255, 255), 0, 100, 50, &g);
  d3d_->DrawLine(1.0, 2.0, 30.0, 40.0, Color(0, 255, 0), 0, &g);
  // Cut by the clip: only what lies inside reaches the device.
  const Rect clip(0, 0, 5, 100);
  d3d_->FillPolygon(five, 5, &clip, Color(255, 255, 255), 0, 0, 0, &g);
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].type, D3DPT_TRIANGLEFAN);
  EXPECT_EQ(draws[0].primitive_count, 3u);
  EXPECT_EQ(VertexX(draws[0], 2), 112.0f);
  EXPECT_EQ(VertexY(draws[0], 2), 55.0f);
  EXPECT_EQ(draws[1].type, D3DPT_LINESTRIP);
  EXPECT_EQ(draws[1].primitive_count, 1u);
  EXPECT_EQ(VertexX(draws[1], 0), 1.0f);
  EXPECT_EQ(VertexY(draws[1], 1), 40.0f);
  // The polygon reaches x = 12, so vertices past 5 would mean that the clip was left to the
  // scissor.
  for (UINT i = 0; i < draws[2].vertex_count(); ++i) EXPECT_LE(VertexX(draws[2], i), 5.0f);
}

TEST_F(PrimitivesTest, AMaskThatCannotBePreparedDrawsNothing) {
  OpenScreen();
  // An image without pixels cannot give a texture. The fill is then skipped, not drawn unmasked.
  Loom::MemoryImage empty(app_.get());
  Graphics g(d3d_->GetScreen());
  g.SetTexture(&empty);
  g.SetColor(Color(255, 255, 255));
  g.FillRect(0, 0, 10, 10);
  EXPECT_TRUE(Draws().empty());

  // A usable mask multiplies alpha on stage 1.
  auto mask = MakeImage(app_.get(), 16, 16, [](int, int) { return 0x80FFFFFFu; });
  g.SetTexture(mask.get());
  g.FillRect(0, 0, 10, 10);
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_NE(draws[0].textures[1], nullptr);
  EXPECT_EQ(draws[0].stage_states[1][D3DTSS_ALPHAOP], DWORD(D3DTOP_MODULATE));
  // Selecting one argument passes the colour through, so the mask's own colour is not multiplied
  // in.
  EXPECT_EQ(draws[0].stage_states[1][D3DTSS_COLOROP], DWORD(D3DTOP_SELECTARG2));
  // The mask is declared after the context and so destroyed before it; the context must let go of
  // it first.
  g.SetTexture(nullptr);
}

}  // namespace
}  // namespace d3d_interface_test
