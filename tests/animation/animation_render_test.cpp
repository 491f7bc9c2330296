// Drawing animations made with the build tool: the calls and state a recording destination
// sees on both paths, and real pixels of the transformed path in a memory image.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#include "anim_test_support.h"
#include "described_animation.h"
#include "animation/animation.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/raster/triangle_rasterizer.h"
#include "tools/a3d/description.h"

namespace {

using quern::loom::a3d::Animation;
using quern::math::Matrix4;

// One triangle draw as the destination saw it, with the context's state at the call.
struct Call {
  // True for a draw that came through BlitTriangleList, the untransformed path, and false for one
  // through BlitTriangles.
  bool list = false;
  Loom::Image* texture = nullptr;
  int count = 0;
  // Three entries per triangle in draw order, copied so that they can be read after the draw has
  // returned.
  std::vector<Loom::TriVertex> corners;
  Loom::Color color;
  int draw_mode = 0;
  // The texture set on the context during the call, which is the second map; the first one is the
  // source the destination is handed.
  Loom::Image* second = nullptr;
  bool two_sided = false;
  bool fog = false;
  Matrix4 world, view, projection, texture0, texture1;
};

// Stands in for a drawing surface: both overrides note what they were given and paint nothing.
// Tests read calls afterwards, and clear it between draws when they want to count from zero.
class Recorder : public Loom::Image {
 public:
  // The size is all this image needs, because the overrides below touch no pixels. It still
  // matters, since batches that lie outside it are not sent.
  Recorder(int width, int height) {
    mWidth = width;
    mHeight = height;
  }
  void BlitTriangles(Loom::Image* source, const Loom::TriVertex (*triangles)[3], int count, const Loom::Rect&,
                     const Loom::Color& color, int drawMode, float, float, bool) override {
    // The reference points into calls and holds until the next push_back, so the corners are
    // filled in at once.
    Call& c = record(source, count, color, drawMode);
    for (int t = 0; t < count; ++t) c.corners.insert(c.corners.end(), triangles[t], triangles[t] + 3);
  }
  void BlitTriangleList(Loom::Image* source, const Loom::TriVertex* const* triangles, int count, const Loom::Rect&,
                        const Loom::Color& color, int drawMode, float, float, bool) override {
    // Here each entry is a pointer to the three vertices of one triangle, where the other override
    // gets the triples side by side. The copy flattens both to the same layout, so tests index
    // corners alike on either path.
    Call& c = record(source, count, color, drawMode);
    c.list = true;
    for (int t = 0; t < count; ++t) c.corners.insert(c.corners.end(), triangles[t], triangles[t] + 3);
  }

  std::vector<Call> calls;

 private:
  // Reads flags and matrices while the draw is running. render puts back flags such as two-sided
  // and fog before it returns, so a test looking at the context afterwards would see the caller's
  // values and not those of the draw.
  Call& record(Loom::Image* source, int count, const Loom::Color& color, int mode) {
    Loom::Graphics& g = *GetGraphics();
    Call c;
    c.texture = source;
    c.count = count;
    c.color = color;
    c.draw_mode = mode;
    c.second = g.GetTexture();
    c.two_sided = g.GetTwoSided();
    c.fog = g.GetFogEnabled();
    c.world = g.GetWorldMatrix();
    c.view = g.GetViewMatrix();
    c.projection = g.GetProjectionMatrix();
    c.texture0 = g.GetTexture0Matrix();
    c.texture1 = g.GetTexture1Matrix();
    // The copy goes in before the corners are known; the caller adds them through the returned
    // reference, which must be to the stored element and not to the local.
    calls.push_back(c);
    return calls.back();
  }
};

// An image with a size and no texels set, enough for tests that look at the calls: the size
// decides whether chunks merge, and the address tells which texture was used.
std::shared_ptr<Loom::Image> texture(int width, int height) {
  auto image = std::make_shared<Loom::MemoryImage>();
  image->Create(width, height);
  return image;
}

std::shared_ptr<Animation> animation(const std::string& text, const std::shared_ptr<Loom::Image>& image) {
  return anim_test::described_animation(text, image);
}

// Defaults for the plain case: identity transformation, time 0 and white at full alpha. A mode of
// -1 keeps each material's own draw mode and a filter of -1 lets every mode through.
void draw(Animation& a, Loom::Graphics& g, float time = 0, int alpha = 255, int mode = -1, int filter = -1) {
  a.render(g, Matrix4(), time, 255, 255, 255, alpha, mode, filter);
}

// Both quads name the same texture and have equal state, so they differ in position alone. Two
// triangles each make four in a merged call.
const char kTwoQuads[] = "object a\nquad 0 0 10 10 t\nobject b\nquad 20 0 10 10 t\n";

TEST(RenderT, EqualStateOnAPowerOfTwoTextureSharesOneCall) {
  // 256 x 256 has powers of two on both sides and gives one call; 200 x 100 has none and gives a
  // call per object. The count is unsigned to compare with size().
  for (auto [width, height, calls] : {std::tuple{256, 256, 1u}, std::tuple{200, 100, 2u}}) {
    const auto image = texture(width, height);
    const auto a = animation(kTwoQuads, image);
    Recorder dest(800, 600);
    Loom::Graphics g(&dest);
    draw(*a, g);
    ASSERT_EQ(dest.calls.size(), calls) << width;
    EXPECT_EQ(dest.calls[0].texture, image.get());
    // One shared call carries 2 + 2 triangles, while separate calls carry 2 each.
    EXPECT_EQ(dest.calls[0].count, calls == 1 ? 4 : 2);
    EXPECT_FALSE(dest.calls[0].list);
  }
}

TEST(RenderT, TheQuadLandsOnItsPixelsWithTheHalfPixelOffset) {
  // The fields are left, top, width and height. The right edge is 10 + 30 = 40 and the bottom edge
  // 20 + 40 = 60, and the projection takes half a pixel off every edge: 9.5, 19.5, 39.5 and 59.5.
  const auto a = animation("object a\nquad 10 20 30 40 t\n", texture(64, 64));
  Recorder dest(800, 600);
  Loom::Graphics g(&dest);
  draw(*a, g);
  ASSERT_EQ(dest.calls.size(), 1u);
  const std::vector<Loom::TriVertex>& v = dest.calls[0].corners;
  // Two triangles of three corners. The assertion stops the test before the indexing below could
  // run past a shorter list.
  ASSERT_EQ(v.size(), 6u);
  // Corners 0, 1, 2 of the quad: top left, top right, bottom left.
  EXPECT_FLOAT_EQ(v[0].x, 9.5f);
  EXPECT_FLOAT_EQ(v[0].y, 19.5f);
  EXPECT_FLOAT_EQ(v[1].x, 39.5f);
  EXPECT_FLOAT_EQ(v[2].y, 59.5f);
  EXPECT_EQ(v[1].u, 1.0f);
  EXPECT_EQ(v[2].v, 1.0f);
  // The vertices stay white; an object's colour and alpha travel in the call's colour instead.
  EXPECT_EQ(v[0].color, 0xFFFFFFFFu);
  // No second map: no second coordinates.
  EXPECT_EQ(v[1].u2, 0.0f);
}

TEST(RenderT, ChunkAlphaTimesColourAlphaAndTheFilter) {
  // The second object has draw mode 3 and the first keeps the default, so their chunks cannot
  // share a call although the texture is the same.
  const auto a = animation("object a\nquad 0 0 10 10 t\nobject b\nquad 20 0 10 10 t\ndraw_mode 3\n", texture(64, 64));
  a->objects[0]->material().set_alpha(0.5f);
  Recorder dest(800, 600);
  Loom::Graphics g(&dest);
  draw(*a, g);
  ASSERT_EQ(dest.calls.size(), 2u);
  // 0.5 times 255 is 127.5, and the fraction is cut off. The second object's alpha is untouched
  // and stays at 255.
  EXPECT_EQ(dest.calls[0].color.mAlpha, 127);
  EXPECT_EQ(dest.calls[1].color.mAlpha, 255);

  // Calls pile up from draw to draw, so the list is emptied before the filtered one is counted.
  // Filter 3 leaves out the first object, whose mode is a different one.
  dest.calls.clear();
  draw(*a, g, 0, 255, -1, 3);
  ASSERT_EQ(dest.calls.size(), 1u);
  EXPECT_EQ(dest.calls[0].draw_mode, 3);

  // The override replaces every material's mode.
  dest.calls.clear();
  draw(*a, g, 0, 255, 1);
  // Still two calls although the modes are now equal: the alphas, 127 and 255, keep the chunks
  // apart.
  ASSERT_EQ(dest.calls.size(), 2u);
  EXPECT_EQ(dest.calls[0].draw_mode, 1);
  EXPECT_EQ(dest.calls[1].draw_mode, 1);
}

// Channels past a byte, from a controller's keys or a caller, are taken as bytes before they are
// scaled: the products cannot overflow (checked under UndefinedBehaviorSanitizer).
TEST(RenderT, ColoursOutsideAByteScaleAsBytes) {
  const auto a = animation("object a\nquad 0 0 10 10 t\n", texture(64, 64));
  // Scaled by 255 the first two values lie far outside an int and end at its limits. The third
  // gives 510, which is 0x1FE, and its low byte is 254.
  a->objects[0]->material().set_diffuse_color({1e30f, -1e30f, 2.0f, 1.0f});
  Recorder dest(800, 600);
  Loom::Graphics g(&dest);
  // Calls render directly, because the draw helper passes 255 for every colour channel. With the
  // caller's green and blue taken as 255, the material's bytes come through unchanged.
  a->render(g, Matrix4(), 0, 255, 0x7FFFFFFF, 0x1FF, 255, -1, -1);
  ASSERT_EQ(dest.calls.size(), 1u);
  // 2147483647, -2147483648 and 510 as bytes: 255, 0 and 254; the caller's 0x7FFFFFFF and 0x1FF
  // are 255 too.
  EXPECT_EQ(dest.calls[0].color, Loom::Color(255, 0, 254, 255));
}

TEST(RenderT, ObjectsThatDoNotDrawMakeNoChunk) {
  const auto a = animation("object a\nquad 0 0 10 10 t\nobject b\nquad 20 0 10 10 t\nobject c\nquad 40 0 10 10 t\n",
                           texture(64, 64));
  // Three separate reasons not to draw, one per object: no visibility, no alpha and no texture.
  // Each must be enough by itself, as the other two conditions hold for that object.
  a->objects[0]->set_visibility(0);
  a->objects[1]->material().set_alpha(0);
  a->objects[2]->material().diffuse_map().set_texture(nullptr);
  Recorder dest(800, 600);
  Loom::Graphics g(&dest);
  draw(*a, g);
  EXPECT_TRUE(dest.calls.empty());
  // The objects are dropped while the chunks are built, not when they are drawn, so the list
  // itself has to be empty.
  EXPECT_TRUE(a->render_chunks.empty());
}

TEST(RenderT, ChunksOverFiveThousandTrianglesAreSkipped) {
  // The limit includes its own value: 5000 triangles still draw and 5001 make the whole chunk
  // vanish, not just the surplus triangle.
  for (auto [triangles, calls] : {std::pair{5000, 1u}, std::pair{5001, 0u}}) {
    const auto a = animation("object a\nquad 0 0 10 10 t\n", texture(64, 64));
    std::vector<uint16_t> indices;
    // The same valid triangle over and over, so that the count is the one thing that differs
    // between the two cases.
    for (int t = 0; t < triangles; ++t) indices.insert(indices.end(), {0, 1, 2});
    // Replaces the quad's own two triangles, which would otherwise add to the count.
    a->objects[0]->mesh().set_indices(indices);
    Recorder dest(800, 600);
    Loom::Graphics g(&dest);
    draw(*a, g);
    EXPECT_EQ(dest.calls.size(), calls) << triangles;
  }
}

TEST(RenderT, BadIndicesAndBatchesOutsideTheDestinationDrawNothing) {
  // The quad covers x 900 to 910, past the right edge of a destination 800 wide.
  const auto a = animation("object a\nquad 900 0 10 10 t\n", texture(64, 64));
  Recorder dest(800, 600);
  Loom::Graphics g(&dest);
  draw(*a, g);
  EXPECT_TRUE(dest.calls.empty());
  // Moved into the destination by the context's translation.
  g.Translate(-200, 0);
  // Shifted by -200 the same quad covers 700 to 710, inside the 800. The test against the
  // destination therefore has to come after the context's translation.
  draw(*a, g);
  EXPECT_EQ(dest.calls.size(), 1u);

  // A triangle naming a vertex that does not exist is left out.
  const auto b = animation("object a\nquad 0 0 10 10 t\n", texture(64, 64));
  // A quad has the vertices 0 to 3. The first triangle names 9 and is dropped; the second, 2 1 3,
  // is valid and must still be drawn, so one bad triangle does not cost the whole mesh.
  b->objects[0]->mesh().set_indices({0, 1, 9, 2, 1, 3});
  Recorder out(800, 600);
  Loom::Graphics h(&out);
  draw(*b, h);
  ASSERT_EQ(out.calls.size(), 1u);
  EXPECT_EQ(out.calls[0].count, 1);
}

// A camera at the origin looking down -y over an 800 x 600 viewport.
const char kCamera[] = "camera c\nviewport 0 0 800 600\nfov 1\nplanes 1 1000\nswitch 0 c\n";

TEST(RenderT, WithACameraWhatIsBehindItOrProjectsNonFiniteIsNotDrawn) {
  // Nearer than the near plane everything projects below 0.
  for (auto [y, calls] : {std::pair{"-10", 1u}, std::pair{"-0.5", 0u}}) {
    // The camera looks down -y, so y is minus the distance: 10 lies between the planes at 1 and
    // 1000, while 0.5 is nearer than the near plane.
    const auto a = animation(std::string(kCamera) + "object a\nquad -0.1 -0.1 0.2 0.2 t\nplace 0 " + y + " 0\n",
                             texture(64, 64));
    Recorder dest(800, 600);
    Loom::Graphics g(&dest);
    draw(*a, g);
    EXPECT_EQ(dest.calls.size(), calls) << y;
  }
  // Two cameras whose projection has nothing to divide by: a viewport without extent, and a near
  // plane equal to the far one, where far minus near is 0.
  for (const char* camera : {"camera c\nviewport 0 0 0 0\nfov 1\nplanes 1 1000\nswitch 0 c\n",
                             "camera c\nviewport 0 0 800 600\nfov 1\nplanes 5 5\nswitch 0 c\n"}) {
    const auto a = animation(std::string(camera) + "object a\nquad -1 -1 2 2 t\nplace 0 -10 0\n", texture(64, 64));
    Recorder dest(800, 600);
    Loom::Graphics g(&dest);
    draw(*a, g);
    // No call at all passes too. The rule is that a corner that does reach the destination has
    // finite coordinates.
    for (const Call& c : dest.calls)
      for (const Loom::TriVertex& v : c.corners) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << camera;
  }
}

TEST(RenderT, EverySavedStateComesBackAndAPausedAnimationBuildsOnce) {
  const auto a = animation("object a\nquad 0 0 10 10 t\ncolour 255 0 0\n", texture(64, 64));
  // Fog belongs to the animation and is off in the context, so it must be on during the draw and
  // off again afterwards.
  a->fog.set_enabled(true);
  Recorder dest(800, 600);
  Loom::Graphics g(&dest);
  // The caller's state before the draw. The checks after it expect these same values back, so a
  // state that render changes has to be saved first.
  g.SetDrawMode(5);
  g.SetTintImages(false);
  g.SetTwoSided(true);
  g.SetTextureWrapU(false);
  g.SetTextureWrapV(true);
  g.SetSecondTextureWrapU(true);
  g.SetSecondTextureWrapV(false);
  g.SetFogDensity(0.25f);
  draw(*a, g, 1);
  ASSERT_EQ(dest.calls.size(), 1u);
  EXPECT_TRUE(dest.calls[0].fog);
  EXPECT_EQ(dest.calls[0].color.ToInt(), 0xFFFF0000u);
  // The caller asked for two-sided drawing, but the draw itself runs with it off. The caller's
  // setting returns afterwards.
  EXPECT_FALSE(dest.calls[0].two_sided);
  EXPECT_EQ(g.GetDrawMode(), 5);
  EXPECT_FALSE(g.GetTintImages());
  EXPECT_TRUE(g.GetTwoSided());
  EXPECT_FALSE(g.GetTextureWrapU());
  EXPECT_TRUE(g.GetTextureWrapV());
  EXPECT_TRUE(g.GetSecondTextureWrapU());
  EXPECT_FALSE(g.GetSecondTextureWrapV());
  EXPECT_FALSE(g.GetFogEnabled());
  EXPECT_EQ(g.GetFogDensity(), 0.25f);
  // No second texture stays behind on the context, where it could leak into the caller's next
  // draw.
  EXPECT_EQ(g.GetTexture(), nullptr);

  // Held, so that a rebuilt chunk cannot take its address.
  const auto built = a->render_chunks[0];
  // The same time again reuses the chunks, so the pointer is unchanged, yet the animation is still
  // drawn and a second call arrives.
  draw(*a, g, 1);
  EXPECT_EQ(a->render_chunks[0], built);
  EXPECT_EQ(dest.calls.size(), 2u);
  // A new time rebuilds the chunks even though nothing in this animation moves.
  draw(*a, g, 2);
  EXPECT_NE(a->render_chunks[0], built);
}

TEST(RenderT, FarthestFirstAndEqualDepthsKeepTheirOrder) {
  const auto a = animation(std::string(kCamera) +
                               "object near\nquad -1 -1 2 2 t\nplace 0 -5 0\n"
                               "object far\nquad -1 -1 2 2 t\nplace 0 -50 0\n"
                               "object far2\nquad -1 -1 2 2 t\nplace 0 -50 0\n",
                           texture(64, 64));
  // Builds and sorts the chunks without a destination, so the order can be checked by itself.
  a->get_render_chunks(0);
  ASSERT_EQ(a->render_chunks.size(), 3u);
  // The address of a material tells which object a chunk came from. The objects are declared near,
  // far, far2; at distances 5, 50 and 50 the order becomes 1, 2, 0, with the two equal ones as
  // declared.
  EXPECT_EQ(a->render_chunks[0]->material, &a->objects[1]->material());
  EXPECT_EQ(a->render_chunks[1]->material, &a->objects[2]->material());
  EXPECT_EQ(a->render_chunks[2]->material, &a->objects[0]->material());
}

TEST(RenderT, AQuadInModeZeroIntoAMemoryImage) {
  // The rasterizer's draw table has to be set up before triangles are drawn into a memory image;
  // the recording destination of the other tests does without it.
  TriangleRasterizer::InitDrawTable();
  auto red = std::make_shared<Loom::MemoryImage>();
  const std::vector<uint32_t> texels(4, 0xFFFF0000u);
  red->SetBits(texels.data(), 2, 2, true);
  const auto a = animation("object a\nquad 2 2 4 4 t\n", red);
  Loom::MemoryImage dest;
  const std::vector<uint32_t> black(64, 0xFF000000u);
  dest.SetBits(black.data(), 8, 8, true);
  Loom::Graphics g(&dest);
  // Nearest texels: the quad's pixels are the texture's, edges included.
  g.SetBlendFlag(false);
  draw(*a, g);
  const uint32_t* bits = dest.GetBits();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // After the half-pixel offset the quad runs from 1.5 to 5.5 both ways, which takes in the
      // whole pixel positions 2 to 5. The other 48 of the 64 pixels must keep the black they
      // started with.
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      // The white vertex colour modulates each channel by 255/256.
      EXPECT_EQ(bits[y * 8 + x], inside ? 0xFFFE0000u : 0xFF000000u) << x << "," << y;
    }
}

// Hands every frame an image of the given size.
class SizedLoader : public quern::loom::a3d::AnimationLoaderBase {
 public:
  SizedLoader(int width, int height) : width_(width), height_(height) {}
  // Ignores the name. The image is also kept in held, so it lives at least as long as the loader
  // whatever the caller does with the returned pointer.
  std::shared_ptr<Loom::Image> load_image(const std::string&) override {
    held.push_back(texture(width_, height_));
    return held.back();
  }
  std::vector<std::shared_ptr<Loom::Image>> held;

 private:
  int width_, height_;
};

TEST(RenderChunks, ASpriteStandsUpRightOfItsFrameWithColourZero) {
  const auto a = animation("object s\nsprite f\nframe f 0 0 1 1 32 16 0 0\n", nullptr);
  SizedLoader loader(32, 16);
  // The animation is made without an image, so the frame has to get its texture here; an object
  // without one would make no chunk.
  a->objects[0]->material().load_textures(loader, "", 2);
  a->get_render_chunks(0);
  ASSERT_EQ(a->render_chunks.size(), 1u);
  const auto& v = a->render_chunks[0]->vertices;
  ASSERT_EQ(v.size(), 6u);
  // The quad (-16, 8)-(16, -8) turned a quarter about x: its y becomes depth, its height goes.
  EXPECT_FLOAT_EQ(v[0].x, -16.5f);
  EXPECT_FLOAT_EQ(v[1].x, 15.5f);
  // A tolerance is used because a quarter turn in floats leaves a tiny remainder where the exact
  // height would be 0. What stays is the half-pixel offset.
  EXPECT_NEAR(v[0].y, -0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(v[0].z, 8.0f);
  EXPECT_FLOAT_EQ(v[2].z, -8.0f);
  // The largest z among the corners, here that of the upper edge at 8 and not the middle at 0.
  EXPECT_EQ(a->render_chunks[0]->max_depth, 8.0f);
  EXPECT_EQ(v[3].u, 1.0f);
  for (const auto& corner : v) EXPECT_EQ(corner.color, 0u);
}

// A morph of one triangle between two targets, keyed target 0 at 0 s and target 1 at 2 s.
const char kMorph[] =
    "03000000 | 02000000"
    " 03000000 00000000 00000000 00000000 00000000 00000000 00000000 000000FF"
    "          00000000 00002041 00000000 00000000 0000803F 00000000 000000FF"
    "          00000000 00000000 000020C1 00000000 00000000 0000803F 000000FF"
    " 03000000 00000000 00002041 00000000 00000000 00000000 00000000 FE0000FF"
    "          00000000 0000A041 00000000 00000000 0000803F 00000000 FE0000FF"
    "          00000000 00002041 000020C1 00000000 00000000 0000803F FE0000FF"
    " | 01FFFFFF 00000000 00000040 02000000 00000000 00000000 01000000 00000040"
    " | 03000000 0000 0100 0200 | 00000000 | 00000000";

TEST(RenderChunks, AMorphBlendsItsTargetsAndHoldsTheEndsOutsideItsKeys) {
  struct Case {
    float morph_time;
    float x1;
    uint32_t colour;
  };
  // The middle case is halfway between the keys at 0 s and 2 s: x is (10 + 20) / 2 = 15, and the
  // blue channel 254 / 2 = 127, or 0x7F. At -3 s and 5 s the nearer end is held and nothing is
  // extrapolated.
  for (const Case& c : {Case{1, 15, 0xFF00007Fu}, Case{-3, 10, 0xFF000000u}, Case{5, 20, 0xFF0000FEu}}) {
    const auto a = animation("object m\n", texture(8, 8));
    anim_test::Input in(anim_test::hex(kMorph));
    auto& morph = a->objects[0]->morph();
    quern::loom::a3d::read_mesh_morph(in.stream, morph);
    // Every byte must be used up; a leftover would mean that the hex text and the reader disagree
    // about the layout.
    ASSERT_EQ(in.left(), 0u);
    // The morph was read straight into the object and not through an object record, so the kind of
    // geometry has to be set by hand for the chunk to be built from it.
    a->objects[0]->set_geometry_kind(quern::loom::a3d::morph_mesh);
    morph.set_morph_time(c.morph_time);
    a->get_render_chunks(0);
    ASSERT_EQ(a->render_chunks.size(), 1u);
    const auto& v = a->render_chunks[0]->vertices;
    ASSERT_EQ(v.size(), 3u) << c.morph_time;
    // The projection's half-pixel offset applies to morphs as well: a blended x of 15 arrives as
    // 14.5.
    EXPECT_FLOAT_EQ(v[1].x, c.x1 - 0.5f) << c.morph_time;
    EXPECT_EQ(v[1].color, c.colour) << c.morph_time;
  }
}

TEST(RenderUT, WithoutACameraTheOrthographicViewOverTheViewport) {
  const auto a = animation("untransformed 1\nobject a\nquad 0 0 10 10 t\nplace 3 4 5\n", texture(64, 64));
  // A texture matrix that is not the identity, so that the check below can tell it was passed on
  // to the first texture stage while the second stage stays the identity.
  Matrix4 scaled;
  scaled(0, 0) = 2;
  a->objects[0]->material().diffuse_map().texture_matrix() = scaled;
  Recorder dest(800, 600);
  Loom::Graphics g(&dest);
  draw(*a, g);
  ASSERT_EQ(dest.calls.size(), 1u);
  const Call& c = dest.calls[0];
  EXPECT_TRUE(c.list);
  EXPECT_EQ(c.count, 2);
  // Model-space vertices; the device places them.
  EXPECT_EQ(c.corners[1].x, 10.0f);
  // The vertices are not projected yet, so the reciprocal depth is a plain 1.
  EXPECT_EQ(c.corners[1].rhw, 1.0f);
  EXPECT_EQ(c.world(3, 0), 3.0f);
  EXPECT_EQ(c.world(3, 1), 4.0f);
  EXPECT_EQ(c.world(3, 2), 5.0f);
  EXPECT_EQ(c.texture0(0, 0), 2.0f);
  EXPECT_TRUE(c.texture1.is_identity());
  // Orthographic over 800 x 600, near 0, far 1000000.
  EXPECT_FLOAT_EQ(c.projection(0, 0), 0.0025f);
  // Two over the viewport's height, 2 / 600. The same rule gives 2 / 800 = 0.0025 across, and one
  // over the depth range gives 1e-6.
  EXPECT_FLOAT_EQ(c.projection(1, 1), 1.0f / 300);
  EXPECT_FLOAT_EQ(c.projection(2, 2), 1e-6f);
  EXPECT_EQ(c.projection(3, 3), 1.0f);
  // Flip, half-pixel shift, flip back, then the eye over the middle 10000 in front.
  Matrix4 view;
  // Half of 800 x 600 is 400 and 300, and each is half a pixel more because of the shift. The y
  // part is positive because y points up in this space.
  view.translate(-400.5f, 300.5f, 10000);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(c.view(r, k), view(r, k)) << r << k;
  // View and projection stay as set.
  EXPECT_FLOAT_EQ(g.GetViewMatrix()(3, 0), -400.5f);
}

TEST(RenderUT, AViewportWithoutExtentDrawsNothing) {
  const auto a = animation("untransformed 1\nobject a\nquad 0 0 10 10 t\n", texture(64, 64));
  Recorder dest(800, 600);
  Loom::Graphics g(&dest);
  // With no width or height the orthographic scale would divide by zero, so the draw has to end
  // before any call is made.
  g.SetViewport(0, 0, 0, 0);
  draw(*a, g);
  EXPECT_TRUE(dest.calls.empty());
  EXPECT_FALSE(g.GetTintImages());
}

TEST(RenderUT, WithACameraItsProjectionAndTheTransformationBeforeItsView) {
  const auto a = animation(std::string("untransformed 1\n") + kCamera + "object a\nquad -1 -1 2 2 t\nplace 0 -10 0\n",
                           texture(64, 64));
  Recorder dest(800, 600);
  Loom::Graphics g(&dest);
  // The draw helper passes the identity, which would hide the order of the two matrices, so this
  // test calls render with a real shift.
  Matrix4 moved;
  moved.translate(7, 0, 0);
  a->render(g, moved, 0, 255, 255, 255, 255, -1, -1);
  ASSERT_EQ(dest.calls.size(), 1u);
  const auto& camera = *a->cameras["c"];
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(dest.calls[0].projection(r, k), camera.projection()(r, k));
      // The product must be formed in this order: the caller's shift applies first and the
      // camera's view second. Swapped, the shift would run along the camera's axes instead of
      // those of the scene.
      Matrix4 expected = moved;
      expected *= camera.view();
      EXPECT_EQ(dest.calls[0].view(r, k), expected(r, k));
    }
}

TEST(RenderUT, DepthOrderWithBiasAndLinkName) {
  const auto a = animation(
      "untransformed 1\n"
      "object low\nquad 0 0 2 2 t\nplace 0 0 1\n"
      "object biased\nquad 0 0 2 2 t\nplace 0 0 1\ndepth_bias 5\n"
      "object linked\nquad 0 0 2 2 t\nplace 0 0 100\nlink anchor\n"
      "named anchor\nplace 0 0 3\n",
      texture(64, 64));
  Recorder dest(800, 600);
  Loom::Graphics g(&dest);
  draw(*a, g);
  // Sorted by falling depth: 6, 3, 1. The declared order was low, biased, linked, so all three
  // have moved.
  ASSERT_EQ(a->render_chunks_ut.size(), 3u);
  // Reference points at the mesh centre (1, -1, 0) placed at z 1, 1 + 5, and the link's 3.
  EXPECT_EQ(a->render_chunks_ut[0]->object, a->objects[1].get());
  EXPECT_EQ(a->render_chunks_ut[0]->depth, 6.0f);
  EXPECT_EQ(a->render_chunks_ut[1]->object, a->objects[2].get());
  // The linked object itself is placed at z 100 and would come first; the depth is taken from the
  // named point instead. The link changes the sorting depth.
  EXPECT_EQ(a->render_chunks_ut[1]->depth, 3.0f);
  EXPECT_EQ(a->render_chunks_ut[2]->depth, 1.0f);
  ASSERT_EQ(dest.calls.size(), 3u);
}

}  // namespace
