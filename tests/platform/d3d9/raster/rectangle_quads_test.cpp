// Screen-aligned quads are filled as rectangles, rows without edge arithmetic, only where that
// gives the pixels the two triangles give: awkward quads drawn both ways must match byte for
// byte (the generic path fills every triangle as a triangle).
#include <gtest/gtest.h>

#include <vector>

#include "scene_fixture.h"

namespace {

using raster_scene::SceneDevice;
using raster_scene::sprite;
using raster_scene::tl;
using raster_scene::TlVertex;

// One case: its vertices, how they form two triangles, and the states draw_current switches on for
// it. The defaults suit a point-sampled strip without a scissor, so most cases give only a name
// and corners.
struct Quad {
  const char* name;
  std::vector<TlVertex> vertices;
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLESTRIP;
  bool linear = false;
  bool scissor = false;
};

std::vector<Quad> quads() {
  // Corners at the engine's -0.5 offset unless the case says otherwise.
  auto at = [](float x0, float y0, float x1, float y1, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, float u0,
               float v0, float u1, float v1) {
    // Corners run top left, top right, bottom left, bottom right, so the strip's two triangles
    // share the diagonal from top right to bottom left.
    return std::vector<TlVertex>{tl(x0, y0, c0, u0, v0), tl(x1, y0, c1, u1, v0), tl(x0, y1, c2, u0, v1),
                                 tl(x1, y1, c3, u1, v1)};
  };
  const uint32_t w = 0xFFFFFFFFu, tint = 0xC0FFC080u;
  std::vector<Quad> list = {
      {"one_to_one", sprite(10, 7, 42, 39)},
      {"fractional_corners", at(10.3f, 7.7f, 42.3f, 39.7f, w, w, w, w, 0, 0, 1, 1)},
      {"magnified_uneven", at(3.5f, 2.5f, 44.5f, 27.5f, tint, tint, tint, tint, 0, 0, 1, 1)},
      {"minified", at(5.5f, 5.5f, 25.5f, 25.5f, w, w, w, w, 0, 0, 1, 1)},
      {"flipped_texture", sprite(10, 7, 42, 39, w, 1, 1, 0, 0)},
      {"part_of_texture", at(0.5f, 0.5f, 61.5f, 45.5f, w, w, w, w, 0.13f, 0.27f, 0.71f, 0.93f)},
      {"colour_down_the_rows", at(4.5f, 3.5f, 40.5f, 43.5f, w, w, 0x40FF0000u, 0x40FF0000u, 0, 0, 1, 1)},
      {"colour_at_every_corner", at(4.5f, 3.5f, 40.5f, 43.5f, 0xFFFF0000u, 0xFF00FF00u, 0x800000FFu, w, 0, 0, 1, 1)},
      {"off_the_target", at(-20.25f, -9.5f, 30.75f, 70.5f, tint, tint, tint, tint, 0, 0, 1, 1)},
      {"one_pixel_high", sprite(3, 20, 60, 21)},
      {"edges_through_centres", at(10, 6, 40, 30, w, w, w, w, 0, 0, 1, 1)},
      {"left_and_right_through_centres", at(9, 6.5f, 41, 30.5f, tint, tint, tint, tint, 0, 0, 1, 1)},
      {"linear_filter", at(6.25f, 4.5f, 50.5f, 40.75f, w, w, w, w, 0, 0, 1, 1), D3DPT_TRIANGLESTRIP, true},
      {"inside_a_scissor", at(0.5f, 0.5f, 63.5f, 47.5f, tint, tint, tint, tint, 0, 0, 2, 2), D3DPT_TRIANGLESTRIP,
       false, true},
  };
  // The same quad as a list whose triangles share the other diagonal.
  std::vector<TlVertex> v = at(7.5f, 5.5f, 39.5f, 37.5f, tint, tint, tint, tint, 0, 0, 1, 1);
  // With the corners in the order above, these triangles are 0-1-3 and 0-3-2, which meet along the
  // diagonal from top left to bottom right.
  list.push_back({"list_other_diagonal", {v[0], v[1], v[3], v[0], v[3], v[2]}, D3DPT_TRIANGLELIST});
  return list;
}

// The quad draw_current draws. The test must set it before rendering that scene, as it is
// dereferenced unchecked, and clears it once the list it points into is gone.
const Quad* current = nullptr;

void draw_background(SceneDevice& d) {
  d.frame_defaults();
  d->SetTexture(0, d.texture(D3DFMT_X8R8G8B8, 8, 8, [](int x, int y) {
    // Eight steps of 30 reach at most 210, so neither channel spills into the next.
    return 0xFF000000u | uint32_t(x * 30) << 16 | uint32_t(y * 30) << 8 | 90u;
  }));
  // The background is written as it is, and the quad is then blended over it.
  d.rs(D3DRS_ALPHABLENDENABLE, FALSE);
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(0, 0, float(d.width()), float(d.height())));
}

void draw_current(SceneDevice& d) {
  draw_background(d);
  d.rs(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetTexture(0, d.texture(D3DFMT_A8R8G8B8, 32, 32, [](int x, int y) {
    // Alpha runs from 40 to 40 + 6 * 31 = 226 and changes with both x and y, so a shifted texel or
    // a pixel blended twice along the diagonal changes the result.
    return uint32_t(40 + 6 * ((x + y) % 32)) << 24 | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 200u;
  }));
  if (current->linear) {
    d.samp(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d.samp(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  }
  if (current->scissor) {
    const RECT r = {9, 5, 51, 37};
    d->SetScissorRect(&r);
    d.rs(D3DRS_SCISSORTESTENABLE, TRUE);
  }
  // A list spends three vertices on each triangle, so six make two; a strip here is always four
  // vertices and two triangles.
  const UINT triangles = current->type == D3DPT_TRIANGLELIST ? UINT(current->vertices.size() / 3) : 2;
  d.draw(current->type, triangles, current->vertices);
}

TEST(RasterRectangles, AwkwardQuadsFillAsTheirTwoTriangles) {
  const raster_scene::Scene background{"background", 64, 48, D3DFMT_A8R8G8B8, 0xFF000000u, draw_background};
  const raster_scene::Scene scene{"quad", 64, 48, D3DFMT_A8R8G8B8, 0xFF000000u, draw_current};
  // The background alone. Without it, a quad that drew nothing on either path would pass the
  // comparisons below.
  const std::vector<uint32_t> under = raster_scene::render(background, 1).argb;
  for (const Quad& q : quads()) {
    SCOPED_TRACE(q.name);
    current = &q;
    const auto rectangles = raster_scene::render(scene, 1, true);
    EXPECT_NE(rectangles.argb, under) << "the quad drew nothing";
    EXPECT_EQ(rectangles.argb, raster_scene::render(scene, 1, false).argb);
    EXPECT_EQ(rectangles.argb, raster_scene::render(scene, 3, true).argb);
  }
  current = nullptr;
}

}  // namespace
