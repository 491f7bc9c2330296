// The Direct3D-backed images send their drawing to the interface with the context drawing on
// them; atlas sources are drawn from their parents.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "drawing_fixture.h"
#include "framework/d3d/d3d_image.h"
#include "framework/d3d/texture_data.h"

namespace d3d_interface_test {
namespace {

using Loom::Color;
using Loom::Graphics;
using Loom::Rect;

class ForwardingTest : public DrawingTest {};

TEST_F(ForwardingTest, AD3DImageDrawsThroughItsInterfaceOrNotAtAll) {
  OpenScreen();
  // The null interface is the case under test: the same fill and polygon calls are made before and
  // after Rebuild, and only the second round may reach the device.
  Loom::D3DImage image(app_.get(), nullptr);
  image.Create(64, 64);
  const Loom::Point2f triangle[3] = {{0, 0}, {10, 0}, {0, 10}};
  {
    Graphics g(&image);
    g.SetColor(Color(255, 255, 255));
    g.FillRect(0, 0, 8, 8);
    // FillPolygon reports whether it drew, so a caller can tell that nothing took the polygon.
    EXPECT_FALSE(image.FillPolygon(triangle, 3, Rect(0, 0, 64, 64), Color(255, 255, 255), 0, 0, 0, false));
  }
  EXPECT_TRUE(Draws().empty());

  // The application's interface is taken up again on rebuild.
  image.Rebuild();
  EXPECT_EQ(image.mD3DInterface, d3d_);
  {
    Graphics g(&image);
    g.SetColor(Color(255, 255, 255));
    g.FillRect(0, 0, 8, 8);
    EXPECT_TRUE(image.FillPolygon(triangle, 3, Rect(0, 0, 64, 64), Color(255, 255, 255), 0, 0, 0, false));
    g.DrawLine(0, 0, 5, 5);
  }
  const auto draws = Draws();
  // FillRect, FillPolygon and DrawLine give one draw each, in call order.
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(draws[2].type, D3DPT_LINESTRIP);
}

TEST_F(ForwardingTest, AnAtlasImageIsDrawnFromItsParentAtItsOffset) {
  OpenScreen();
  // Red holds x * 4 and blue y * 4; at 64 pixels a side the largest value is 252, which still fits
  // its byte.
  std::shared_ptr<Loom::Image> atlas(MakeImage(app_.get(), 64, 64, [](int x, int y) {
    return 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4);
  }));
  Loom::MemoryImage part(app_.get());
  // The place is x, y, width and height inside the atlas: columns 16 to 35 and rows 8 to 17.
  const int place[4] = {16, 8, 20, 10};
  part.SetAtlasParent(atlas, place);
  part.mWidth = 20;
  part.mHeight = 10;
  {
    Graphics g(d3d_->GetScreen());
    g.DrawImage(&part, 30, 40);
  }
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  auto* parent = static_cast<Loom::MemoryImage*>(atlas.get());
  ASSERT_NE(parent->mTextureData, nullptr);
  const Loom::TexturePiece& piece = parent->mTextureData->pieces[0];
  EXPECT_EQ(draws[0].textures[0], piece.texture);
  // Texture coordinates are fractions of the piece's own size, so the offset is divided by that
  // and not by the part's 20 x 10.
  EXPECT_EQ(VertexU(draws[0], 0), 16.0f / float(piece.width));
  EXPECT_EQ(VertexV(draws[0], 0), 8.0f / float(piece.height));
  // Vertex 3 is the far corner: 30 + 20 less half a pixel.
  EXPECT_EQ(VertexX(draws[0], 3), 49.5f);
}

}  // namespace
}  // namespace d3d_interface_test

namespace d3d_interface_test {
namespace {

TEST_F(ForwardingTest, CoveredSpansOnTheScreenAreRenderedAsideAndBlittedAtTheirBox) {
  OpenScreen();
  // Each span is y, x, width. The leftmost pixel is 10 and the last is 11 + 8 - 1 = 18, hence a
  // box 9 wide and 3 high with one coverage byte per pixel.
  const Loom::Span spans[] = {{40, 12, 6}, {41, 10, 4}, {42, 11, 8}};
  uint8_t coverage[3 * 9];
  std::fill(std::begin(coverage), std::end(coverage), uint8_t(255));
  // A span count of zero must draw nothing, even with a valid box and coverage.
  d3d_->GetScreen()->FillSpansWithCoverage(spans, 0, Color(255, 0, 0), 0, coverage, 10, 40, 9, 0);
  EXPECT_TRUE(Draws().empty());
  {
    Graphics g(d3d_->GetScreen());
    d3d_->GetScreen()->FillSpansWithCoverage(spans, 3, Color(255, 0, 0), 0, coverage, 10, 40, 9, 0);
  }
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  // The box runs from (10, 40) to the last pixel at (18, 42).
  EXPECT_EQ(VertexX(draws[0], 0), 9.5f);
  EXPECT_EQ(VertexY(draws[0], 0), 39.5f);
  EXPECT_EQ(VertexX(draws[0], 3), 18.5f);
  EXPECT_EQ(VertexY(draws[0], 3), 42.5f);
  // The vertex colour is white although the spans are red, so the red has to come from the texture
  // and is not applied twice.
  EXPECT_EQ(draws[0].vertex_dword(0, 16), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace d3d_interface_test
