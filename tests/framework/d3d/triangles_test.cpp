// Caller triangles through the interface: batching per lock, the corner colours, cutting along
// the piece grid, long piece lists, the wireframe flag, and the model-space list the device
// transforms.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "drawing_fixture.h"
#include "framework/d3d/texture_data.h"
#include "q/g/d3d/device.h"

namespace d3d_interface_test {
namespace {

using Loom::Color;
using Loom::Graphics;
using Loom::TexRect;
using Loom::TriVertex;

// Builds one corner from screen position and texture coordinates. The u and v are fractions of the
// whole image, 0 to 1. A colour left at 0 means "use the colour of the call"; z and rhw keep what
// TriVertex gives them.
TriVertex Corner(float x, float y, float u, float v, uint32_t color = 0) {
  TriVertex c;
  c.x = x;
  c.y = y;
  c.u = u;
  c.v = v;
  c.color = color;
  return c;
}

using Triangle = TriVertex[3];

// A quad as two triangles: screen box (x1, y1)-(x2, y2) showing texture box (u1, v1)-(u2, v2).
void Quad(std::vector<std::array<TriVertex, 3>>& out, float x1, float y1, float x2, float y2, float u1, float v1,
          float u2, float v2) {
  // The two triangles share the diagonal from top right to bottom left and both run clockwise on
  // screen. As a flat list the quad is vertices 0 to 5, so vertex 1 is the top right corner and
  // vertex 4 the bottom right; tests below index draws by that order.
  out.push_back({Corner(x1, y1, u1, v1), Corner(x2, y1, u2, v1), Corner(x1, y2, u1, v2)});
  out.push_back({Corner(x2, y1, u2, v1), Corner(x2, y2, u2, v2), Corner(x1, y2, u1, v2)});
}

// Views the vector's storage as the TriVertex[3] array that BlitTriangles takes, without copying.
// The pointer dies with the vector's storage, so take it after the last push_back. The assert
// guards the cast: padding in std::array would shift each triangle after the first.
const Triangle* AsTriangles(const std::vector<std::array<TriVertex, 3>>& list) {
  static_assert(sizeof(std::array<TriVertex, 3>) == sizeof(Triangle), "three corners, no padding");
  return reinterpret_cast<const Triangle*>(list.data());
}

class TrianglesTest : public DrawingTest {};

// With 250 triangles on an image of a single piece, the list goes out as 100 + 100 + 50. The
// texture is bound once for all three draws, so splitting the list must not bind it again.
TEST_F(TrianglesTest, ASinglePieceGoesAHundredTrianglesPerLockWithOneBindAndCornerColours) {
  OpenScreen();
  auto image = ExactImage(app_.get(), 64, 64);
  ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
  std::vector<std::array<TriVertex, 3>> triangles(250);
  for (int t = 0; t < 250; ++t) {
    const float x = float(t % 25) * 4.0f, y = float(t / 25) * 4.0f;
    // Corners 0 and 2 leave the colour at 0 and corner 1 carries its own, so one triangle shows
    // both the substituted and the kept colour.
    triangles[size_t(t)] = {Corner(x, y, 0, 0), Corner(x + 4, y, 1, 0, 0xFF102030u), Corner(x, y + 4, 0, 1)};
  }
  // The texture was prepared above, so the journal from here on holds just what the blit does.
  // SetTexture is counted as a difference from the value read before it.
  td::clear_journal();
  const uint64_t bindsBefore = td::calls("SetTexture");
  Graphics g(d3d_->GetScreen());
  const Color call(200, 100, 50, 255);
  d3d_->BlitTriangles(AsTriangles(triangles), 250, call, 0, image.get(), &g, 10.0f, 20.0f, false, TexRect{},
                      TexRect{});
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].primitive_count, 100u);
  EXPECT_EQ(draws[1].primitive_count, 100u);
  EXPECT_EQ(draws[2].primitive_count, 50u);
  EXPECT_EQ(td::calls("SetTexture") - bindsBefore, 1u);
  // 0x2C4 is XYZRHW, diffuse, specular and two texture coordinate sets: screen-space vertices the
  // device does not transform. Position and rhw take 16 bytes, which is why the diffuse colour is
  // read at byte 16 below.
  EXPECT_EQ(draws[0].fvf, 0x2C4u);
  for (const auto& r : draws) EXPECT_EQ(r.textures[0], image->mTextureData->pieces[0].texture);
  // The offsets move the corners; colour 0 takes the call's colour, others stay.
  EXPECT_EQ(VertexX(draws[0], 1), 14.0f);
  // Corner 1 of the first triangle is (4, 0); the offsets 10 and 20 take it to (14, 20).
  EXPECT_EQ(VertexY(draws[0], 1), 20.0f);
  EXPECT_EQ(draws[0].vertex_dword(0, 16), call.ToInt());
  EXPECT_EQ(draws[0].vertex_dword(1, 16), 0xFF102030u);
  // A caller's u of 1 means the image's right edge, so it is scaled by maxU, the texture
  // coordinate of that edge.
  EXPECT_EQ(VertexU(draws[0], 1), image->mTextureData->maxU);
}

TEST_F(TrianglesTest, ATriangleAcrossTwoPiecesIsCutAtThePieceEdgeWithoutAGap) {
  // Under this profile the 128-wide image is split into two columns of 64 texels, which the
  // asserts below confirm before the cutting is tested. With maxU at 2, a u of 1 spans two pieces.
  ASSERT_TRUE(Open(TextureProfile(64, 0, true)));
  auto image = ExactImage(app_.get(), 128, 32);
  ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
  ASSERT_EQ(image->mTextureData->columns, 2);
  ASSERT_EQ(image->mTextureData->maxU, 2.0f);
  // u 0.25 to 0.75 of the image: tu 0.5 to 1.5, half on each piece, one texel per pixel.
  std::vector<std::array<TriVertex, 3>> triangles;
  // The box is 64 pixels wide and shows texels 32 to 96, so the piece edge at texel 64 falls on
  // screen x = 10 + 32 = 42, and both triangles straddle it.
  Quad(triangles, 10, 10, 74, 42, 0.25f, 0.0f, 0.75f, 1.0f);
  td::clear_journal();
  {
    Graphics g(d3d_->GetScreen());
    // Direct3D puts pixel centres at whole coordinates here, so the half-pixel shift makes pixel
    // 10 sample the centre of texel 32. Without it samples would fall on texel borders and the
    // exact comparison below could not hold.
    d3d_->BlitTriangles(AsTriangles(triangles), 2, kWhite, 0, image.get(), &g, -0.5f, -0.5f, false, TexRect{},
                        TexRect{});
  }
  const auto draws = Draws();
  // Both triangles are cut, yet there are just two draws: the parts are gathered by piece, not
  // drawn triangle by triangle.
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].textures[0], image->mTextureData->pieces[0].texture);
  EXPECT_EQ(draws[1].textures[0], image->mTextureData->pieces[1].texture);
  // After the cut each part has coordinates local to its own piece. A value outside 0 to 1 would
  // mean a part reaches over the piece edge.
  for (const auto& r : draws)
    for (UINT i = 0; i < r.vertex_count(); ++i) {
      EXPECT_GE(VertexU(r, i), 0.0f);
      EXPECT_LE(VertexU(r, i), 1.0f);
    }
  const td::Pixels pixels = BackBuffer();
  // Each pixel of the box must show its own texel, so a gap or a doubled column at x = 42 fails
  // here with its position. Alpha is masked off.
  for (int y = 10; y < 42; ++y)
    for (int x = 10; x < 74; ++x)
      ASSERT_EQ(pixels.at(x, y) & 0xFFFFFF, Pattern(32 + x - 10, y - 10) & 0xFFFFFF) << x << "," << y;
  EXPECT_TRUE(MatchesGolden("triangles_across_pieces", pixels));
}

// With two columns, u from -0.9 to -0.1 becomes -1.8 to -0.2 in pieces, left of column 0. No piece
// covers that range, so nothing may be drawn: no clamping to the first piece and no wrapping
// round.
TEST_F(TrianglesTest, ATriangleWhollyAtNegativeUDrawsNothing) {
  ASSERT_TRUE(Open(TextureProfile(64, 0, true)));
  auto image = ExactImage(app_.get(), 128, 32);
  std::vector<std::array<TriVertex, 3>> triangles;
  Quad(triangles, 0, 0, 20, 20, -0.9f, 0.0f, -0.1f, 1.0f);
  td::clear_journal();
  Graphics g(d3d_->GetScreen());
  d3d_->BlitTriangles(AsTriangles(triangles), 2, kWhite, 0, image.get(), &g, 0, 0, false, TexRect{}, TexRect{});
  EXPECT_TRUE(Draws().empty());
}

// One piece's list may be longer than a draw can take. 65535 is divisible by 3, so a full range
// holds 21845 whole triangles and the 25000 here need at least two draws.
TEST_F(TrianglesTest, APieceListLongerThanOneRangeIsDrawnInPiecesOfWholeTriangles) {
  ASSERT_TRUE(Open(TextureProfile(64, 0, true)));
  auto image = ExactImage(app_.get(), 128, 32);
  // 75000 vertices, all on the first piece.
  std::vector<std::array<TriVertex, 3>> triangles(25000,
                                                   {Corner(0, 0, 0.1f, 0.1f), Corner(8, 0, 0.4f, 0.1f), Corner(0, 8, 0.1f, 0.5f)});
  td::clear_journal();
  Graphics g(d3d_->GetScreen());
  d3d_->BlitTriangles(AsTriangles(triangles), 25000, kWhite, 0, image.get(), &g, 0, 0, false, TexRect{},
                      TexRect{});
  uint64_t primitives = 0;
  const auto draws = Draws();
  EXPECT_GE(draws.size(), 2u);
  for (const auto& r : draws) {
    EXPECT_LE(r.vertex_count(), 65535u);
    primitives += r.primitive_count;
  }
  // The counts must add up to the caller's number: a triangle lost, repeated or split where two
  // ranges meet would change the sum.
  EXPECT_EQ(primitives, 25000u);
}

// The fill mode is device state that the triangle call sets from mWireframe, and later drawing
// inherits it.
TEST_F(TrianglesTest, TheWireframeFlagHoldsUntilTheNextFrameDefaults) {
  OpenScreen();
  auto image = ExactImage(app_.get(), 16, 16);
  std::vector<std::array<TriVertex, 3>> triangles;
  Quad(triangles, 0, 0, 16, 16, 0, 0, 1, 1);
  app_->mWireframe = true;
  td::clear_journal();
  {
    Graphics g(d3d_->GetScreen());
    d3d_->BlitTriangles(AsTriangles(triangles), 2, kWhite, 0, image.get(), &g, 0, 0, false, TexRect{}, TexRect{});
    // Clearing the flag does not touch the device. The rectangle drawn next is still expected in
    // wireframe, because the state has not been set back yet.
    app_->mWireframe = false;
    g.FillRect(20, 20, 5, 5);
  }
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].render_states[D3DRS_FILLMODE], DWORD(D3DFILL_WIREFRAME));
  EXPECT_EQ(draws[1].render_states[D3DRS_FILLMODE], DWORD(D3DFILL_WIREFRAME));
  // Ending the frame is what brings the defaults back: the same rectangle is solid in the next
  // frame, with no triangle call in between.
  d3d_->FinishFrame();
  td::clear_journal();
  {
    Graphics g(d3d_->GetScreen());
    g.FillRect(20, 20, 5, 5);
  }
  ASSERT_FALSE(Draws().empty());
  EXPECT_EQ(Draws()[0].render_states[D3DRS_FILLMODE], DWORD(D3DFILL_SOLID));
}

// Corner coordinates are relative to the sub-image and must be remapped to the parent, whose
// texture is the one drawn.
TEST_F(TrianglesTest, AnAtlasImageDrawnByTheContextMapsItsCornersIntoItsPlaceInTheParent) {
  OpenScreen();
  std::shared_ptr<Loom::MemoryImage> parent = ExactImage(app_.get(), 64, 32);
  Loom::MemoryImage sub(app_.get());
  // The place is x, y, width, height in the parent's pixels. In the 64x32 parent, u runs from
  // 16/64 = 0.25 to (16 + 32)/64 = 0.75, and v from 8/32 = 0.25 to (8 + 16)/32 = 0.75.
  const int place[4] = {16, 8, 32, 16};
  sub.SetAtlasParent(parent, place);
  std::vector<std::array<TriVertex, 3>> triangles;
  Quad(triangles, 0, 0, 32, 16, 0, 0, 1, 1);
  td::clear_journal();
  {
    Graphics g(d3d_->GetScreen());
    g.Translate(100, 50);
    g.DrawTrianglesTex(&sub, AsTriangles(triangles), 2);
  }
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const Loom::TextureData& data = *parent->mTextureData;
  // The context's translation reaches the vertices: corner 0 at x = 0 lands at 100.
  EXPECT_EQ(VertexX(draws[0], 0), 100.0f);
  EXPECT_EQ(VertexU(draws[0], 0), 0.25f * data.maxU);
  EXPECT_EQ(VertexV(draws[0], 0), 0.25f * data.maxV);
  EXPECT_EQ(VertexU(draws[0], 1), 0.75f * data.maxU);
  EXPECT_EQ(VertexV(draws[0], 4), 0.75f * data.maxV);
}

// A cube's front and right faces in model space, seen through a perspective camera.
TEST_F(TrianglesTest, AModelSpaceListIsTransformedByTheDeviceWithTheContextMatrices) {
  OpenScreen();
  auto image = ExactImage(app_.get(), 32, 32);
  std::vector<std::array<TriVertex, 3>> quads;
  // Turns four corners, given round the edge of a face, into two triangles that share the diagonal
  // from corner 0 to corner 2.
  auto face = [&](const float (&p)[4][3]) {
    TriVertex c[4];
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
      c[i] = Corner(p[i][0], p[i][1], uv[i][0], uv[i][1]);
      c[i].z = p[i][2];
      c[i].rhw = 7.0f;  // not used in model space
    }
    quads.push_back({c[0], c[1], c[2]});
    quads.push_back({c[0], c[2], c[3]});
  };
  face({{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}});
  face({{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}});
  std::vector<const TriVertex*> list;
  // BlitTriangleList takes one pointer per triangle, to its first corner. The pointers are
  // gathered after the last push_back because a growing vector would move the triangles and leave
  // them dangling.
  for (auto& t : quads) list.push_back(t.data());

  quern::math::Matrix4 world, view, projection, texture;
  // World: a turn of about 30 degrees round y; view: the camera 5 back; projection: 60 degrees.
  world(0, 0) = 0.866f, world(0, 2) = -0.5f, world(2, 0) = 0.5f, world(2, 2) = 0.866f;
  // Points are row vectors, so translation sits in row 3. Adding 5 to z puts the cube in front of
  // a camera that looks along +z.
  view(3, 2) = 5.0f;
  // 1.732 is 1 / tan(30 degrees), half of the 60-degree field of view, with the same scale in both
  // directions.
  projection(0, 0) = projection(1, 1) = 1.732f;
  // These give a near plane at 1 and a far plane at 100: z = 1 maps to 0 and z = 100 to 1 after
  // the division by w. The 1 at (2, 3) copies the view depth into w, which makes the perspective.
  projection(2, 2) = 100.0f / 99.0f, projection(2, 3) = 1.0f, projection(3, 2) = -100.0f / 99.0f,
  projection(3, 3) = 0.0f;
  texture(0, 0) = 0.5f;  // half the texture across each face
  td::clear_journal();
  {
    Graphics g(d3d_->GetScreen());
    g.SetWorldMatrix(world);
    g.SetViewMatrix(view);
    g.SetProjectionMatrix(projection);
    g.SetTexture0Matrix(texture);
    // Offsets of 40 are passed on purpose: they must not be added to model-space corners, as the
    // check of the first vertex shows.
    d3d_->BlitTriangleList(list.data(), int(list.size()), kWhite, 0, image.get(), &g, 40.0f, 40.0f, false,
                           TexRect{}, TexRect{});
  }
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const auto& r = draws[0];
  // 0x2C2 differs from the screen-space 0x2C4 in the position alone: plain XYZ, which the device
  // transforms, in place of XYZRHW.
  EXPECT_EQ(r.fvf, 0x2C2u);
  EXPECT_EQ(r.primitive_count, 4u);
  EXPECT_EQ(r.vertex_float(0, 0), -1.0f);  // no offset
  EXPECT_EQ(r.vertex_float(0, 8), -1.0f);  // z, and no rhw in the layout
  EXPECT_EQ(r.world.m[0][2], -0.5f);
  EXPECT_EQ(r.view.m[3][2], 5.0f);
  EXPECT_EQ(r.projection.m[2][3], 1.0f);
  EXPECT_EQ(r.texture_transforms[0].m[0][0], 0.5f);
  // The record keeps the state as it was at the draw, with the texture matrix in use. The live
  // device is asked next, and there the transform must be off again, or later draws would have
  // their texture coordinates transformed too.
  EXPECT_EQ(r.stage_states[0][D3DTSS_TEXTURETRANSFORMFLAGS], DWORD(D3DTTFF_COUNT3));
  EXPECT_EQ(d3d_->GetDevice()->texture_stage_state(0, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_DISABLE));
  EXPECT_TRUE(MatchesGolden("triangle_list_cube", BackBuffer()));
}

}  // namespace
}  // namespace d3d_interface_test
