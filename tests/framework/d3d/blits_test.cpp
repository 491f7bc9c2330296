// Image blits: quads per texture piece, their positions and texture coordinates, the source
// blend of premultiplied images, and the transformed forms.
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "framework/d3d/texture_data.h"
#include "framework/shell/matrix.h"
#include "q/g/d3d/device.h"

namespace d3d_interface_test {
namespace {

using Loom::Color;
using Loom::Graphics;
using Loom::Rect;

class BlitsTest : public DrawingTest {};

TEST_F(BlitsTest, ATenByTenImageIsCopiedTexelForTexel) {
  OpenScreen();
  auto image = ExactImage(app_.get(), 10, 10);
  {
    Graphics g(d3d_->GetScreen());
    g.DrawImage(image.get(), 0, 0);
  }
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const Loom::TexturePiece& piece = image->mTextureData->pieces[0];
  EXPECT_EQ(draws[0].textures[0], piece.texture);
  // Direct3D 9 puts pixel centres on whole coordinates, so a quad is moved by half a pixel to line
  // texels up with pixels: ten columns from 0 span -0.5 to 9.5.
  EXPECT_EQ(VertexX(draws[0], 0), -0.5f);
  EXPECT_EQ(VertexY(draws[0], 0), -0.5f);
  EXPECT_EQ(VertexX(draws[0], 3), 9.5f);
  EXPECT_EQ(VertexY(draws[0], 3), 9.5f);
  EXPECT_EQ(VertexU(draws[0], 0), 0.0f);
  // Coordinates are fractions of the texture piece, which may be larger than the image, so the
  // right edge is 10 over the piece's width and not necessarily 1.
  EXPECT_EQ(VertexU(draws[0], 3), 10.0f / float(piece.width));
  EXPECT_EQ(VertexV(draws[0], 3), 10.0f / float(piece.height));

  const td::Pixels pixels = BackBuffer();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(pixels.at(x, y) & 0xFFFFFF, Pattern(x, y) & 0xFFFFFF) << x << "," << y;
  // The column just past the image is still black, so the quad covers ten columns and no more.
  EXPECT_EQ(pixels.at(10, 0) & 0xFFFFFF, 0u);
}

TEST_F(BlitsTest, ASourceSpanningTwoPiecesDrawsTwoQuadsWithoutASeam) {
  // Sides are limited to 64, so the 100 wide image is split at column 64. The source columns 50 to
  // 79 then take 14 texels from the first piece and 16 from the second.
  ASSERT_TRUE(Open(TextureProfile(64, 0, true)));
  td::clear_journal();
  auto image = ExactImage(app_.get(), 100, 20);
  {
    Graphics g(d3d_->GetScreen());
    g.DrawImage(image.get(), 5, 7, Rect(50, 0, 30, 10));
  }
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_NE(draws[0].textures[0], draws[1].textures[0]);
  EXPECT_EQ(VertexX(draws[0], 0), 4.5f);
  EXPECT_EQ(VertexX(draws[0], 3), 4.5f + 14.0f);
  // The second quad starts at the very coordinate where the first ends, 18.5, which leaves neither
  // a gap nor a doubled column.
  EXPECT_EQ(VertexX(draws[1], 0), 4.5f + 14.0f);
  EXPECT_EQ(VertexX(draws[1], 3), 34.5f);
  // The second quad begins with the first texel of its own piece.
  EXPECT_EQ(VertexU(draws[1], 0), 0.0f);

  const td::Pixels pixels = BackBuffer();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(pixels.at(5 + x, 7 + y) & 0xFFFFFF, Pattern(50 + x, y) & 0xFFFFFF) << x << "," << y;
}

TEST_F(BlitsTest, ASourceBeyondThePieceGridDrawsOnlyWhatTheImageHolds) {
  ASSERT_TRUE(Open(TextureProfile(64, 0, true)));
  td::clear_journal();
  auto image = MakeImage(app_.get(), 100, 20, Pattern);
  Graphics g(d3d_->GetScreen());
  // The source asks for 400 by 300 from (40, 10), but the image has only 60 columns and 10 rows
  // left there. The rows end at 9.5, and the columns are split at 64 into 24 and 36.
  d3d_->Blit(image.get(), 0.0f, 0.0f, Rect(40, 10, 400, 300), kWhite, 0, &g, false);
  float width = 0;
  for (const td::DrawRecord& r : Draws()) {
    EXPECT_LE(VertexY(r, 3), 9.5f);
    // Widths are summed over the draws so that the check holds however many pieces take part.
    width += VertexX(r, 3) - VertexX(r, 0);
  }
  EXPECT_EQ(width, 60.0f);
}

TEST_F(BlitsTest, PremultipliedSourcesAddWithOneOnlyForOpaqueWhite) {
  OpenScreen();
  // A premultiplied texel has no channel above its alpha; here 0x40 stays below 0x80.
  auto image = MakeImage(app_.get(), 8, 8, [](int, int) { return 0x80404040u; });
  image->SetPremultipliedAlpha(true);
  Graphics g(d3d_->GetScreen());
  d3d_->Blit(image.get(), 0.0f, 0.0f, Rect(0, 0, 8, 8), kWhite, 0, &g, false);
  // The source blend is back at source alpha as soon as the blit returns, so a following ordinary
  // draw does not inherit the premultiplied setting.
  EXPECT_EQ(d3d_->GetDevice()->render_state(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
  // An alpha of 128 has to scale the source, which a factor of one would ignore, so this blit
  // keeps source alpha even though the image is premultiplied.
  d3d_->Blit(image.get(), 0.0f, 0.0f, Rect(0, 0, 8, 8), Color(255, 255, 255, 128), 0, &g, false);
  Loom::Matrix3 identity;
  d3d_->BlitMatrix(image.get(), nullptr, kWhite, 0, Rect(0, 0, 8, 8), identity, false, &g, 20, 20, true);
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 3u);
  // The journal holds the state as it was at each draw, so the factor of one shows here although
  // the device has since been set back.
  EXPECT_EQ(draws[0].render_states[D3DRS_SRCBLEND], DWORD(D3DBLEND_ONE));
  EXPECT_EQ(draws[1].render_states[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(draws[2].render_states[D3DRS_SRCBLEND], DWORD(D3DBLEND_ONE));
  EXPECT_EQ(d3d_->GetDevice()->render_state(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
}

TEST_F(BlitsTest, TransformedBlitsPlaceTheirCorners) {
  OpenScreen();
  auto wide = MakeImage(app_.get(), 100, 50, Pattern);
  auto small = MakeImage(app_.get(), 64, 32, Pattern);
  Graphics g(d3d_->GetScreen());
  const Rect whole(0, 0, 100, 50), clip(0, 0, 800, 600);
  d3d_->BlitStretched(wide.get(), Rect(300, 10, 200, 25), whole, &clip, kWhite, 0, true, &g, false);
  d3d_->BlitStretched(wide.get(), Rect(300, 10, 200, 25), whole, &clip, kWhite, 0, true, &g, true);
  Loom::Matrix3 identity;
  // The matrix form places the image's centre at the given point: 64 by 32 around (100, 100) runs
  // from 68 to 132 and from 84 to 116.
  d3d_->BlitMatrix(small.get(), nullptr, kWhite, 0, Rect(0, 0, 64, 32), identity, false, &g, 100, 100, true);
  // One corner exactly on the clip's right edge counts as outside: the clipper draws it unchanged.
  const Rect edge(0, 0, 132, 600);
  // The same placement ends at 132, which is also the clip's right edge, so this draw takes the
  // clipper's path and arrives as a triangle fan, while the one before stayed a strip.
  d3d_->BlitMatrix(small.get(), &edge, kWhite, 0, Rect(0, 0, 64, 32), identity, false, &g, 100, 100, true);
  d3d_->BlitMirrored(small.get(), 10, 10, Rect(0, 0, 64, 32), kWhite, 0, &g, false);

  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 5u);
  // Strip order: (L,T), (L,B), (R,T), (R,B); the stretch is (2.0, 0.5).
  EXPECT_EQ(VertexX(draws[0], 0), 299.5f);
  EXPECT_EQ(VertexY(draws[0], 0), 9.5f);
  EXPECT_EQ(VertexX(draws[0], 3), 499.5f);
  EXPECT_EQ(VertexY(draws[0], 3), 34.5f);
  // Mirrored: the source's left edge lands at the destination's right edge.
  EXPECT_EQ(VertexU(draws[1], 0), 0.0f);
  EXPECT_EQ(VertexX(draws[1], 0), 499.5f);
  EXPECT_EQ(VertexX(draws[1], 3), 299.5f);
  // Centred, without the half-pixel offset.
  EXPECT_EQ(draws[2].type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(VertexX(draws[2], 0), 68.0f);
  EXPECT_EQ(VertexY(draws[2], 0), 84.0f);
  EXPECT_EQ(VertexX(draws[2], 3), 132.0f);
  EXPECT_EQ(VertexY(draws[2], 3), 116.0f);
  EXPECT_EQ(draws[3].type, D3DPT_TRIANGLEFAN);
  float right = 0;
  // The largest x is taken over all vertices, so the check does not depend on the order or number
  // the clipper produces.
  for (UINT i = 0; i < draws[3].vertex_count(); ++i) right = std::max(right, VertexX(draws[3], i));
  EXPECT_EQ(right, 132.0f);
  // Vertex 0 carries the source's left edge, which mirroring puts at the right: 73.5.
  EXPECT_EQ(VertexX(draws[4], 0), 10.0f + 64.0f - 0.5f);
}

TEST_F(BlitsTest, APartialBlitAtTheEdgeShiftsItsSource) {
  OpenScreen();
  auto image = MakeImage(app_.get(), 10, 10, Pattern);
  Graphics g(d3d_->GetScreen());
  // Four columns lie left of the screen. The quad therefore starts at the screen's edge, is six
  // wide, and reads from texel 4 on.
  d3d_->GetScreen()->Blit(image.get(), -4, 795 - 600, Rect(0, 0, 10, 10), kWhite, 0);
  // This one starts beyond the 800 wide screen and must add no draw, which the count of one
  // confirms.
  d3d_->GetScreen()->Blit(image.get(), 900, 0, Rect(0, 0, 10, 10), kWhite, 0);
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const float pieceWidth = float(image->mTextureData->pieces[0].width);
  EXPECT_EQ(VertexX(draws[0], 0), -0.5f);
  EXPECT_EQ(VertexU(draws[0], 0), 4.0f / pieceWidth);
  EXPECT_EQ(VertexX(draws[0], 3), 5.5f);
}

TEST_F(BlitsTest, AFrameOfBlitsEqualsItsGolden) {
  OpenScreen();
  auto image = MakeImage(app_.get(), 100, 50, Pattern);
  auto sprite = MakeImage(app_.get(), 16, 16, [](int x, int y) {
    const int dx = x - 8, dy = y - 8;
    // A disc around (8, 8): (14, 8) gives 36 and is opaque, (15, 8) gives 49 and is transparent.
    return dx * dx + dy * dy < 49 ? 0xFFE0C020u : 0x00000000u;
  });
  {
    Graphics g(d3d_->GetScreen());
    g.SetColor(Color(30, 60, 90));
    g.FillRect(0, 0, 320, 240);
    g.DrawImage(image.get(), 10, 10);
    g.DrawImage(image.get(), Rect(120, 10, 200, 25), Rect(0, 0, 100, 50));
    g.DrawImageMirror(image.get(), 10, 80, Rect(0, 0, 100, 50), true);
    for (int i = 0; i < 6; ++i) g.DrawImage(sprite.get(), 130 + i * 20, 100);
    g.SetColor(Color(255, 255, 255, 128));
    g.SetDrawMode(1);
    g.FillRect(10, 150, 300, 20);
    // The mode is put back before the line, so only the translucent bar is drawn with mode 1.
    g.SetDrawMode(0);
    g.SetColor(Color(255, 255, 0));
    g.DrawLine(10, 200, 300, 230);
  }
  // LastFrame reads what was presented, so the frame has to be presented before the comparison.
  d3d_->PresentFrame(nullptr);
  EXPECT_TRUE(MatchesGolden("blits_frame", FromFrame(LastFrame())));
}

}  // namespace
}  // namespace d3d_interface_test
