// Vertex interpolation and polygon clipping, and clipped polygons as the runtime receives them.
#include <vector>

#include "d3d_fixture.h"
#include "q/g/d3d/clip.h"

namespace d3d_test {
namespace {

using namespace quern::g::d3d;

// Depth 0 and rhw 1 are fixed, so a test that looks only at positions or texture coordinates need
// not spell out the rest.
_D3DTLVERTEX at(float x, float y, uint32_t diffuse = 0xFFFFFFFF, float tu = 0, float tv = 0) {
  return tl_vertex(x, y, 0, 1, diffuse, tu, tv);
}

TEST(VertexLerp, EveryFieldInFloatAndColoursByChannel) {
  _D3DTLVERTEX a = tl_vertex(0, 10, 0, 1, 0x00000000, 0, 1, 2, 3);
  a.specular = 0x01020304;
  _D3DTLVERTEX b = tl_vertex(100, 20, 1, 0.5f, 0xFFFFFFFF, 1, 0, 4, 7);
  b.specular = 0x0A0B0C0D;
  // The parameter runs from a to b: y is 10 + 0.25 * 10 = 12.5 and rhw is 1 - 0.25 * 0.5 = 0.875.
  // Specular is not blended but taken whole from a.
  const _D3DTLVERTEX m = lerp_vertex(a, b, 0.25f);
  EXPECT_EQ(m.x, 25.0f);
  EXPECT_EQ(m.y, 12.5f);
  EXPECT_EQ(m.z, 0.25f);
  EXPECT_EQ(m.rhw, 0.875f);
  EXPECT_EQ(m.tu, 0.25f);
  EXPECT_EQ(m.tv, 0.75f);
  EXPECT_EQ(m.tu2, 2.5f);
  EXPECT_EQ(m.tv2, 4.0f);
  EXPECT_EQ(m.specular, 0x01020304u);

  struct Row {
    uint32_t a, b;
    float t;
    uint32_t diffuse;
  };
  // In the third row alpha goes from 128 to 0 and gives 96, red from 64 to 192 gives 96, green
  // from 32 to 161 gives 64.25 and blue from 16 to 147 gives 48.75. Truncated, that is 0x60604030.
  const Row rows[] = {
      // 63.75 and 127.5 are truncated, per channel, up and down.
      {0x00000000, 0xFFFFFFFF, 0.25f, 0x3F3F3F3F},
      {0xFF00FF00, 0x00FF00FF, 0.5f, 0x7F7F7F7F},
      {0x80402010, 0x00C0A193, 0.25f, 0x60604030},
      // Equal colours are kept as they are.
      {0x7FC08011, 0x7FC08011, 0.3f, 0x7FC08011},
  };
  for (const Row& row : rows) {
    // Model vertices go through the same blending as the transformed ones above, and x shows that
    // the position moves along with the colour.
    _D3DVERTEX va = model_vertex(0, 0, 0, row.a, 0, 0);
    _D3DVERTEX vb = model_vertex(8, 0, 0, row.b, 0, 0);
    const _D3DVERTEX r = lerp_vertex(va, vb, row.t);
    EXPECT_EQ(r.diffuse, row.diffuse) << std::hex << row.a << " " << row.b;
    EXPECT_EQ(r.x, 8 * row.t);
  }
}

TEST(ClipEdge, KeepsInsideEndsAndAddsCrossings) {
  struct Row {
    const char* name;
    bool keep_below;
    float s, e;
    std::vector<float> out;
  };
  // Limit 10 on x. The crossing takes the start's specular, which tells it from the end vertex.
  const Row rows[] = {
      {"low: in, in", false, 20, 30, {30}},
      {"low: in, out", false, 20, 0, {10}},
      {"low: out, in", false, 0, 20, {10, 20}},
      {"low: out, out", false, 0, 5, {}},
      {"low: on the limit is in", false, 10, 10, {10}},
      {"high: in, in", true, 0, 5, {5}},
      {"high: on the limit is out", true, 0, 10, {10}},
      {"high: from the limit", true, 10, 0, {10, 0}},
      {"high: out, out", true, 10, 40, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    _D3DTLVERTEX s = at(row.s, 1);
    s.specular = 1;
    _D3DTLVERTEX e = at(row.e, 2);
    e.specular = 2;
    VertexList<_D3DTLVERTEX> out;
    // This vertex is already in the list to show that clip_edge appends and leaves earlier output
    // alone.
    out.push_back(at(-7, -7));
    clip_edge(VertexCoord::x, 10.0f, row.keep_below, s, e, out);
    ASSERT_EQ(out.size(), row.out.size() + 1);
    EXPECT_EQ(out[0].x, -7.0f);
    for (size_t i = 0; i < row.out.size(); ++i) {
      EXPECT_EQ(out[i + 1].x, row.out[i]);
      // Only the last vertex can be the edge's end, and only if that end is inside. For 0 to 10
      // with keep_below the output 10 equals the end's x, yet it is a crossing and so must carry
      // the start's specular 1.
      const bool is_end = i + 1 == row.out.size() && (row.keep_below ? row.e < 10 : row.e >= 10);
      EXPECT_EQ(out[i + 1].specular, is_end ? 2u : 1u) << i;
    }
  }

  // Texture coordinates are cut the same way.
  VertexList<_D3DVERTEX> out;
  // tv runs from 0.5 to 1.5, so the limit 1 lies halfway and x becomes 2. The end is outside,
  // which leaves the crossing alone.
  clip_edge(VertexCoord::tv, 1.0f, true, model_vertex(0, 0, 0, 0, 0, 0.5f), model_vertex(4, 0, 0, 0, 0, 1.5f), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].tv, 1.0f);
  EXPECT_EQ(out[0].x, 2.0f);
}

TEST(ClipPolygon, StartsWithTheClosingEdgeAndNeedsTwoVertices) {
  VertexList<_D3DTLVERTEX> in, out;
  in.push_back(at(5, 0));
  // The vertex lies inside the limit, so the empty result comes from the vertex count and not from
  // the cut.
  clip_polygon(VertexCoord::x, 0.0f, false, in, out);
  EXPECT_EQ(out.size(), 0u);
  // The closing edge (0 to 5) comes first, then the crossings at 10 going out and back in.
  in.clear();
  in.push_back(at(5, 0));
  in.push_back(at(20, 0));
  in.push_back(at(0, 0));
  // Edge 0 to 5 adds 5, edge 5 to 20 adds the crossing 10, and edge 20 to 0 adds the crossing 10
  // and then 0. Starting with the closing edge keeps the first vertex first.
  clip_polygon(VertexCoord::x, 10.0f, true, in, out);
  std::vector<float> xs;
  for (const _D3DTLVERTEX& v : out) xs.push_back(v.x);
  EXPECT_EQ(xs, (std::vector<float>{5, 10, 10, 0}));
}

TEST(ClipToUnitSquare, CutsBothTextureCoordinatesToOnePiece) {
  VertexList<_D3DTLVERTEX> low;
  for (const auto& uv : {std::pair<float, float>{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
    low.push_back(at(uv.first * 100, uv.second * 100, 0xFFFFFFFF, uv.first, uv.second));
  // The list is clipped in place. Each side of the square from -0.5 to 0.5 is cut at 0, and x, set
  // to 100 times tu, must be cut at the same point to keep the texture in position.
  clip_to_unit_square(low);
  ASSERT_EQ(low.size(), 4u);
  const float low_uv[4][2] = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(low[i].tu, low_uv[i][0]) << i;
    EXPECT_EQ(low[i].tv, low_uv[i][1]) << i;
    EXPECT_EQ(low[i].x, low_uv[i][0] * 100) << i;
  }

  VertexList<_D3DVERTEX> high;
  for (const auto& uv : {std::pair<float, float>{0.5f, 0.25f}, {1.5f, 0.25f}, {1.5f, 0.75f}, {0.5f, 0.75f}})
    high.push_back(model_vertex(uv.first * 8, uv.second * 8, 0, 0, uv.first, uv.second));
  // Only tu passes the upper limit here: it is cut at 1, halfway from 0.5 to 1.5, which puts x at
  // 8. tv stays between 0.25 and 0.75 and must come through unchanged.
  clip_to_unit_square(high);
  ASSERT_EQ(high.size(), 4u);
  const float high_uv[4][2] = {{0.5f, 0.25f}, {1, 0.25f}, {1, 0.75f}, {0.5f, 0.75f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(high[i].tu, high_uv[i][0]) << i;
    EXPECT_EQ(high[i].tv, high_uv[i][1]) << i;
    EXPECT_EQ(high[i].x, high_uv[i][0] * 8) << i;
  }
}

class ClippedPolygons : public SceneTest {
 protected:
  const quern::g::Rect clip_{0, 0, 100, 100};
};

TEST_F(ClippedPolygons, AQuadCrossingOneEdgeArrivesAsAPentagon) {
  VertexList<_D3DTLVERTEX> quad;
  quad.push_back(at(10, 10, 0xFFFFFFFF, 0, 0));
  quad.push_back(at(90, 10, 0x80402010, 1, 0));
  quad.push_back(at(130, 90, 0x00C0A193, 1, 1));
  quad.push_back(at(10, 90, 0x00C0A193, 0, 1));
  // The second texture set and rhw differ between neighbouring vertices, so both crossings show
  // whether these fields are blended too.
  quad[1].tu2 = 0.5f;
  quad[2].tu2 = 1.5f;
  quad[2].rhw = 0.5f;
  draw_clipped_polygon(clip_, quad, *device_);
  // The caller's polygon keeps its four vertices; clipping must not alter it.
  EXPECT_EQ(quad.size(), 4u);

  const std::vector<td::DrawRecord> draws = td::journal();
  ASSERT_EQ(draws.size(), 1u);
  const td::DrawRecord& r = draws[0];
  EXPECT_EQ(r.method, "DrawPrimitiveUP");
  EXPECT_EQ(r.type, D3DPT_TRIANGLEFAN);
  // A fan of n vertices makes n - 2 triangles, so the five vertices give three.
  EXPECT_EQ(r.primitive_count, 3u);
  EXPECT_EQ(r.fvf, 0x2C4u);
  EXPECT_EQ(r.stride, 40u);
  ASSERT_EQ(r.vertex_count(), 5u);
  struct Expected {
    float x, y, rhw;
    uint32_t diffuse;
    float tu, tv, tu2;
  };
  // The crossings lie a quarter along (90,10)-(130,90) and (130,90)-(10,90).
  const Expected expected[5] = {
      {10, 10, 1, 0xFFFFFFFF, 0, 0, 0},        {90, 10, 1, 0x80402010, 1, 0, 0.5f},
      {100, 30, 0.875f, 0x60604030, 1, 0.25f, 0.75f}, {100, 90, 0.625f, 0x00C0A193, 0.75f, 1, 1.125f},
      {10, 90, 1, 0x00C0A193, 0, 1, 0},
  };
  // The offsets follow the 40-byte vertex: four floats of position and rhw, diffuse at 16,
  // specular at 20, then two pairs of texture coordinates from 24.
  for (UINT v = 0; v < 5; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(r.vertex_float(v, 0), expected[v].x);
    EXPECT_EQ(r.vertex_float(v, 4), expected[v].y);
    EXPECT_EQ(r.vertex_float(v, 12), expected[v].rhw);
    EXPECT_EQ(r.vertex_dword(v, 16), expected[v].diffuse);
    EXPECT_EQ(r.vertex_dword(v, 20), 0u);
    EXPECT_EQ(r.vertex_float(v, 24), expected[v].tu);
    EXPECT_EQ(r.vertex_float(v, 28), expected[v].tv);
    EXPECT_EQ(r.vertex_float(v, 32), expected[v].tu2);
  }

  // The runtime drew the part inside the rectangle only.
  device_->end_scene();
  td::Pixels pixels;
  ASSERT_TRUE(td::back_buffer(device_->d3d_device(), &pixels));
  EXPECT_NE(pixels.at(50, 50), 0xFF000000u);
  // At y = 60 the right side of the unclipped quad lies at x = 115, so this point was inside it
  // and stays black only because of the cut at 100.
  EXPECT_EQ(pixels.at(110, 60), 0xFF000000u);
  // Leaves the scene open again, as it was when the test body began.
  device_->begin_scene();
}

TEST_F(ClippedPolygons, OutsideDrawsNothingAndACornerLeavesATriangle) {
  VertexList<_D3DTLVERTEX> outside;
  for (const auto& p : {std::pair<float, float>{200, 10}, {250, 10}, {250, 60}, {200, 60}})
    outside.push_back(at(p.first, p.second));
  draw_clipped_polygon(clip_, outside, *device_);
  // A polygon clipped away completely must not reach the device at all, not even as an empty draw.
  EXPECT_EQ(td::calls("DrawPrimitiveUP"), 0u);

  // A diamond reaching in over the bottom-right corner: (100,100), (80,100), (100,80) remain.
  VertexList<_D3DTLVERTEX> diamond;
  for (const auto& p : {std::pair<float, float>{60, 120}, {120, 60}, {180, 120}, {120, 180}})
    diamond.push_back(at(p.first, p.second));
  draw_clipped_polygon(clip_, diamond, *device_);
  const std::vector<td::DrawRecord> draws = td::journal();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitive_count, 1u);
  ASSERT_EQ(draws[0].vertex_count(), 3u);
  for (UINT v = 0; v < 3; ++v) {
    // The left-over corner (100,100) comes first and sums to 200. The other two lie on the
    // diamond's side x + y = 180. The tolerance is needed because the cuts fall at thirds of that
    // side, which floats cannot hold exactly.
    EXPECT_NEAR(draws[0].vertex_float(v, 0) + draws[0].vertex_float(v, 4), v == 0 ? 200.0f : 180.0f, 1e-3f) << v;
  }
}

}  // namespace
}  // namespace d3d_test
