// Geometry queries on animations made with the build tool: named points, the covered rectangle,
// the colour at one point in real pixels, objects by name, and drawing at a place and size.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "animation/animation.h"
#include "described_animation.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/raster/triangle_rasterizer.h"

namespace {

using quern::loom::a3d::Animation;
using quern::math::Matrix4;
using Point = quern::math::Vector2<float>;

std::shared_ptr<Loom::MemoryImage> image_of(const std::vector<uint32_t>& texels, int width, int height) {
  auto image = std::make_shared<Loom::MemoryImage>();
  image->SetBits(texels.data(), width, height, true);
  return image;
}

class PixelQueries : public ::testing::Test {
 protected:
  void SetUp() override { TriangleRasterizer::InitDrawTable(); }
};

TEST_F(PixelQueries, WithoutADrawableObjectNothingIsCovered) {
  // An object without a texture draws nothing.
  const auto a = anim_test::described_animation("object a\nquad 0 0 4 4 t\n", nullptr);
  const Animation::Bounds r = a->dimensions(0);
  EXPECT_EQ(r.min_x, 0.0f);
  EXPECT_EQ(r.min_y, 0.0f);
  EXPECT_EQ(r.max_x, 0.0f);
  EXPECT_EQ(r.max_y, 0.0f);
  EXPECT_EQ(a->get_pixel(Point(0, 0), 0, true, 1), 0u);
  EXPECT_EQ(a->get_pixel(Point(-0.5f, -0.5f), 0, true, 1), 0u);
}

TEST_F(PixelQueries, TheRectangleHoldsItsLeftAndTopEdgesOnly) {
  const auto a = anim_test::described_animation("object a\nquad 2 2 4 4 t\n",
                                                image_of(std::vector<uint32_t>(16, 0xFFFF0000u), 4, 4));
  // The quad's corners with the half-pixel offset of the projection.
  const Animation::Bounds r = a->dimensions(0);
  EXPECT_EQ(r.min_x, 1.5f);
  EXPECT_EQ(r.min_y, 1.5f);
  EXPECT_EQ(r.max_x, 5.5f);
  EXPECT_EQ(r.max_y, 5.5f);
  struct Case {
    Point p;
    bool drawn;
  };
  for (const Case& c : {Case{Point(1.5f, 1.5f), true}, Case{Point(3, 4), true}, Case{Point(5.4f, 5.4f), true},
                        Case{Point(5.5f, 3), false}, Case{Point(3, 5.5f), false}, Case{Point(1.4f, 3), false},
                        Case{Point(3, 1.4f), false}}) {
    const uint32_t pixel = a->get_pixel(c.p, 0, true, 1);
    if (c.drawn) {
      // Red only; the filtered draw fades the quad's outer pixels.
      EXPECT_GT(pixel >> 24, 0u) << c.p.x << "," << c.p.y;
      EXPECT_GT((pixel >> 16) & 0xFF, 0xF0u) << c.p.x << "," << c.p.y;
      EXPECT_EQ(pixel & 0xFFFF, 0u) << c.p.x << "," << c.p.y;
    } else {
      EXPECT_EQ(pixel, 0u) << c.p.x << "," << c.p.y;
    }
  }
  EXPECT_EQ(a->get_pixel(Point(3, 4), 0, true, 1) >> 24, 0xFFu);
  // The query leaves the chunk cache at its time.
  EXPECT_EQ(a->chunks_time, 0.0f);
}

TEST_F(PixelQueries, ATransparentTexelInsideHasAlphaZero) {
  std::vector<uint32_t> texels(16, 0xFF00FF00u);
  texels[0] = 0x00000000u;
  const auto a = anim_test::described_animation("object a\nquad 0 0 4 4 t\n", image_of(texels, 4, 4));
  EXPECT_EQ(a->get_pixel(Point(-0.5f, -0.5f), 0, true, 1) >> 24, 0u);
  EXPECT_EQ(a->get_pixel(Point(2.5f, 2.5f), 0, true, 1) >> 24, 0xFFu);
}

TEST(Queries, AnUnknownNameIsTheIdentityAndANamedPointFollowsItsTrack) {
  const auto a = anim_test::described_animation("named hand\nposition 0 0 0 0\nposition 1 10 20 0\n", nullptr);
  for (float t : {0.0f, 0.5f, 3.0f}) EXPECT_TRUE(a->get_transformation("foot", t).is_identity()) << t;
  // Without a camera the y axis flips into the drawing space.
  const Matrix4 late = a->get_transformation("hand", 0.75f);
  EXPECT_FLOAT_EQ(late(3, 0), 7.5f);
  EXPECT_FLOAT_EQ(late(3, 1), -15);
  EXPECT_FLOAT_EQ(late(1, 1), -1);
  const Matrix4 halfway = a->get_transformation("hand", 0.5f);
  EXPECT_FLOAT_EQ(halfway(3, 0), 5);
  EXPECT_FLOAT_EQ(halfway(3, 1), -10);
  // Asking poses nothing.
  EXPECT_EQ(a->scene_time, -1.0f);
}

TEST(Queries, FindObjectsAppendsExactNamesInObjectOrder) {
  const auto a = anim_test::described_animation(
      "object leaf\nquad 0 0 1 1 t\nobject Leaf\nquad 0 0 1 1 t\nobject leaf\nquad 0 0 1 1 t\n", nullptr);
  std::vector<Animation::ObjectPtr> found{nullptr};
  a->find_objects("leaf", found);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], nullptr);
  EXPECT_EQ(found[1], a->objects[0]);
  EXPECT_EQ(found[2], a->objects[2]);
  a->find_objects("lea", found);
  EXPECT_EQ(found.size(), 3u);
}

TEST_F(PixelQueries, RenderAtScalesAboutTheOriginThenMoves) {
  const auto a = anim_test::described_animation("object a\nquad 0 0 2 2 t\n",
                                                image_of(std::vector<uint32_t>(4, 0xFF0000FFu), 2, 2));
  Loom::MemoryImage dest;
  const std::vector<uint32_t> black(64, 0xFF000000u);
  dest.SetBits(black.data(), 8, 8, true);
  Loom::Graphics g(&dest);
  g.SetBlendFlag(false);
  a->render_at(g, 3, 2, 0, 2, 255, 255, 255, 255, -1);
  const uint32_t* bits = dest.GetBits();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The scale takes the projection's half-pixel offset with it.
      const bool inside = x >= 2 && x < 6 && y >= 1 && y < 5;
      EXPECT_EQ(bits[y * 8 + x], inside ? 0xFF0000FEu : 0xFF000000u) << x << "," << y;
    }
}

}  // namespace
