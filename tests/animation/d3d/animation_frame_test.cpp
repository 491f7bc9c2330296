// Whole animation frames through the Direct3D renderer: textured quads in the three blend
// modes, a second-map mask, a morph between two targets and a sprite before a camera, with the
// fog off and on, on both drawing paths.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "anim_test_support.h"
#include "animation/animation.h"
#include "animation/pixel_target.h"
#include "drawing_fixture.h"
#include "framework/raster/triangle_rasterizer.h"
#include "framework/shell/loom_app_base.h"
#include "tools/a3d/description.h"

namespace {

using d3d_interface_test::DrawingTest;
using d3d_interface_test::MakeImage;
using quern::loom::a3d::Animation;

// Three objects in modes 0, 1 and 2 over a patterned background, a masked quad and a morph.
const char kScene[] =
    "object back\nquad 20 20 360 260 pattern\n"
    "object normal\nquad 40 60 100 100 disc\n"
    "object additive\nquad 160 60 100 100 disc\ndraw_mode 1\n"
    "object mode2\nquad 280 60 100 100 disc\ndraw_mode 2\n"
    "object masked\nquad 40 180 100 80 pattern\n"
    "object morph\n";

// One triangle between two targets, keyed target 0 at 0 s and target 1 at 2 s.
const char kMorph[] =
    "03000000 | 02000000"
    " 03000000 00000000 00002043 000034C3 00000000 00000000 00000000 FFFF0000"
    "          00000000 00005C43 000034C3 00000000 0000803F 00000000 FF00FF00"
    "          00000000 00002043 000082C3 00000000 00000000 0000803F FF0000FF"
    " 03000000 00000000 00002043 000034C3 00000000 00000000 00000000 FFFF0000"
    "          00000000 00008C43 000034C3 00000000 0000803F 00000000 FF00FF00"
    "          00000000 00002043 000096C3 00000000 00000000 0000803F FF0000FF"
    " | 01FFFFFF 00000000 00000040 02000000 00000000 00000000 01000000 00000040"
    " | 03000000 0000 0100 0200 | 00000000 | 00000000";

class AnimationFrameTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    OpenScreen();
    pattern_ = MakeImage(app_.get(), 64, 64, [](int x, int y) {
      return 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | uint32_t(((x / 8 + y / 8) & 1) * 0xC0);
    });
    disc_ = MakeImage(app_.get(), 32, 32, [](int x, int y) {
      const int dx = x - 16, dy = y - 16;
      return dx * dx + dy * dy < 196 ? 0xC0E08020u : 0x00000000u;
    });
    mask_ = MakeImage(app_.get(), 32, 32, [](int x, int) { return x < 16 ? 0xFFFFFFFFu : 0x00FFFFFFu; });
  }

  // The images belong to the application: they go first.
  void TearDown() override {
    pattern_.reset();
    disc_.reset();
    mask_.reset();
    DrawingTest::TearDown();
  }

  std::shared_ptr<Animation> scene(const std::string& extra) {
    std::istringstream in(std::string(kScene) + extra);
    anim_test::Input file(a3d_build::animation_file(a3d_build::parse_description(in)));
    file.stream.read_header();
    auto a = std::make_shared<Animation>();
    quern::loom::a3d::read_animation(file.stream, *a);
    // What the loader would do: the images behind the texture names.
    for (const auto& o : a->objects) {
      const std::string& name = o->material().diffuse_map().texture_name();
      o->material().diffuse_map().set_texture(name == "disc" ? disc_ : pattern_);
    }
    auto& masked = a->objects[4]->material().second_map();
    masked.set_texture_name("mask");
    masked.set_texture(mask_);
    auto& morph = *a->objects[5];
    anim_test::Input record(anim_test::hex(kMorph));
    quern::loom::a3d::read_mesh_morph(record.stream, morph.morph());
    morph.set_geometry_kind(quern::loom::a3d::morph_mesh);
    morph.morph().set_morph_time(1);
    return a;
  }

  d3d_interface_test::td::Pixels frame(Animation& a) {
    {
      Loom::Graphics g(d3d_->GetScreen());
      g.SetColor(Loom::Color(30, 60, 90));
      g.FillRect(0, 0, 400, 300);
      a.render(g, quern::math::Matrix4(), 0, 255, 255, 255, 255, -1, -1);
    }
    return BackBuffer();
  }

  std::shared_ptr<Loom::MemoryImage> pattern_, disc_, mask_;
};

TEST_F(AnimationFrameTest, BlendModesMaskAndMorphProjectedHere) {
  const auto a = scene("");
  EXPECT_TRUE(d3d_interface_test::MatchesGolden("animation_frame", frame(*a)));
}

TEST_F(AnimationFrameTest, TheSameThroughTheDevicesTransform) {
  const auto a = scene("untransformed 1\n");
  EXPECT_TRUE(d3d_interface_test::MatchesGolden("animation_frame_untransformed", frame(*a)));
}

TEST_F(AnimationFrameTest, FogThickensWithDepth) {
  const auto a = scene("fog 2 FF80A0C0\n");
  // Depths 0.8 for the background down to 0.05 for the morph.
  const float depths[] = {0.8f, 0.6f, 0.45f, 0.3f, 0.15f, 0.05f};
  for (size_t i = 0; i < a->objects.size(); ++i)
    a->objects[i]->transform().set_position(quern::math::Vector3<float>(0, 0, depths[i]));
  EXPECT_TRUE(d3d_interface_test::MatchesGolden("animation_frame_fog", frame(*a)));
}

// Hands out the disc for the first frame's name and the pattern for any other.
class FrameLoader : public quern::loom::a3d::AnimationLoaderBase {
 public:
  FrameLoader(std::shared_ptr<Loom::Image> disc, std::shared_ptr<Loom::Image> pattern)
      : disc_(std::move(disc)), pattern_(std::move(pattern)) {}
  std::shared_ptr<Loom::Image> load_image(const std::string& path) override {
    return path.find("sprite_a") != std::string::npos ? disc_ : pattern_;
  }

 private:
  std::shared_ptr<Loom::Image> disc_, pattern_;
};

TEST_F(AnimationFrameTest, ASpriteWithFramesBeforeACamera) {
  std::istringstream in(
      "camera c\nviewport 0 0 400 300\nfov 1\nplanes 1 1000\nswitch 0 c\n"
      "object s\nsprite sprite_a\nframe sprite_a 0 0 1 1 32 32 0 0\nframe sprite_b 0 0 0.5 0.5 32 32 0 0\n"
      "frame_key 0 0\nframe_key 1 1\nplace 0 -200 0\n"
      "object t\nsprite sprite_a\nframe sprite_a 0 0 1 1 32 32 0 0\nframe sprite_b 0 0 0.5 0.5 32 32 0 0\n"
      "frame_key 0 0\nframe_key 1 1\nplace 60 -200 0\n");
  anim_test::Input file(a3d_build::animation_file(a3d_build::parse_description(in)));
  file.stream.read_header();
  Animation a;
  quern::loom::a3d::read_animation(file.stream, a);
  FrameLoader loader(disc_, pattern_);
  for (const auto& o : a.objects) o->material().load_textures(loader, "", 2);
  {
    Loom::Graphics g(d3d_->GetScreen());
    g.SetColor(Loom::Color(30, 60, 90));
    g.FillRect(0, 0, 400, 300);
    // The first object shows its first frame, the second (at 1.5 s) its second.
    a.render(g, quern::math::Matrix4(), 0, 255, 255, 255, 255, -1, -1);
    a.objects[0]->set_visibility(0);
    a.render(g, quern::math::Matrix4(), 1.5f, 255, 255, 255, 255, -1, -1);
  }
  EXPECT_TRUE(d3d_interface_test::MatchesGolden("animation_sprites", BackBuffer()));
}

TEST_F(AnimationFrameTest, ThePixelQueryAgreesInSoftwareAndOnTheRenderTarget) {
  const std::shared_ptr<Loom::Image> flat = MakeImage(app_.get(), 16, 16, [](int, int) { return 0xFF3060C0u; });
  std::istringstream in("object a\nquad 10 10 40 40 flat\n");
  anim_test::Input file(a3d_build::animation_file(a3d_build::parse_description(in)));
  file.stream.read_header();
  Animation a;
  quern::loom::a3d::read_animation(file.stream, a);
  a.objects[0]->material().diffuse_map().set_texture(flat);
  TriangleRasterizer::InitDrawTable();
  Loom::LoomAppBase* const previous = Loom::CurrentApp;
  Loom::CurrentApp = app_.get();
  const quern::math::Vector2<float> inside(30, 25);
  const uint32_t software = a.get_pixel(inside, 0, true, 1);
  const uint32_t target = a.get_pixel(inside, 0, false, 1);
  // The target is made once and kept for the process until the application goes.
  const auto kept = quern::loom::a3d::pixel_render_target();
  EXPECT_NE(kept, nullptr);
  EXPECT_EQ(a.get_pixel(quern::math::Vector2<float>(30, 26), 0, false, 1), target);
  EXPECT_EQ(quern::loom::a3d::pixel_render_target(), kept);
  EXPECT_EQ(a.get_pixel(quern::math::Vector2<float>(60, 25), 0, false, 1), 0u);
  quern::loom::a3d::release_pixel_render_target();
  Loom::CurrentApp = previous;
  EXPECT_EQ(software >> 24, 0xFFu);
  EXPECT_EQ(target >> 24, 0xFFu);
  // The device's texture keeps five or six bits a channel; the software draw modulates by
  // 255/256: the same colour within that.
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((software >> shift) & 0xFF), b = static_cast<int>((target >> shift) & 0xFF);
    EXPECT_NEAR(a, b, 10) << shift;
  }
}

}  // namespace
