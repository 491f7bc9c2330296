// Screen backgrounds found through the skins in a set-up application: a3d animations by the common
// skin's node path, by a literal file path or by a path whose ".a3d" exists, images by a literal
// path, by the screen skin's node and by resource id, the screen's own image kept; an a3d
// background drawn while it plays, and the outline switch.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <filesystem>
#include <memory>
#include <string>

#include "animation/animation_playback.h"
#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "quern/loom/loom_app_fixture.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/resource_a3d.h"
#include "support/memory_image_pixels.h"
#include "tests/animation/a3d_files.h"
#include "tests/quern/loom/controls/widget_frame.h"
#include "tests/platform/d3d9/golden.h"
#include "tests/quern/loom/gui/resource_shelf.h"
#include "tests/quern/loom/xml_files.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
using Size = quern::math::Dimensions2<int>;

// A picture of width x height in the colour, a darker frame one pixel wide around it.
void write_png(const std::string& path, int width, int height, uint32_t colour) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ImageCodecs::Image image;
  uint32_t* bits = image.Allocate(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      bits[y * width + x] = edge ? (colour & 0xFF7F7F7Fu) : colour;
    }
  }
  ASSERT_TRUE(ImageCodecs::WritePNG(path, image));
}

// A patterned backdrop and a disc moving from (0, 0) down to (100, 60) in one second (the
// animation's y grows upward).
const char kBackground[] =
    "object back\nquad 0 0 160 120 pattern\n"
    "object ball\nquad 0 0 40 40 disc\nposition 0 0 0 0\nposition 1 100 -60 0\n";

class ScreenBackgroundTest : public app_test::LoomAppTest {
 protected:
  void SetUp() override {
    LoomAppTest::SetUp();
    const auto& here = cwd_.folder();
    std::filesystem::create_directories(here / "data/anims");
    anim_test::write_animation(kBackground, here / "data/anims/bg");
    write_png(here / "data/anims/pattern.png", 16, 16, 0xFF3060A0u);
    write_png(here / "data/anims/disc.png", 8, 8, 0xFFE0C020u);
    std::filesystem::create_directories(here / "lit");
    anim_test::write_animation("object a\nquad 0 0 10 10 none\n", here / "lit/bg");
    write_png(here / "lit/picture.png", 12, 10, 0xFF20A040u);
    write_png(here / "data/images/frame.png", 14, 6, 0xFFA02020u);

    app = std::make_unique<app_test::AppInItsFolder>();
    app->SetUpApp();
    app->mWidth = 160;
    app->mHeight = 120;
    ql::set_screen_size(160, 120);

    ql::set_common_skin_file(xml_test::write_bytes(here / "common_skin.xml", R"(<root>
  <anim><backgroundA3D-image path="anims/bg.a3d"/></anim>
  <literal><backgroundA3D-image path="lit/bg.a3d"/></literal>
  <bare><backgroundA3D-image path="lit/bg"/></bare>
  <picture><backgroundA3D-image path="lit/picture.png"/></picture>
  <empty><backgroundA3D-image path=""/></empty>
</root>)").c_str());
    ql::set_skin_file(xml_test::write_bytes(here / "skin.xml", R"(<root>
  <framed><background-image path="images/frame.png"/></framed>
  <kept><background-image path="images/frame.png"/></kept>
</root>)").c_str());
    ql::set_language_file(xml_test::write_bytes(here / "texts.xml", "<root/>").c_str());
    shelf.add_image("root/byid/background", by_id);
    ql::create_common_skin(&shelf);
    ql::create_skin(&shelf);
    system = std::make_unique<ql::ScreenSystem>(&app->manager(), nullptr);
  }
  void TearDown() override {
    if (system) system->clear();
    system.reset();
    ql::delete_skin();
    ql::delete_common_skin();
    ql::set_skin_file("");
    ql::set_common_skin_file("");
    ql::set_language_file("");
    app.reset();
    LoomAppTest::TearDown();
  }

  // The screen of the skin path, pushed and started, which loads its background.
  boost::shared_ptr<ql::BasicScreen> shown(const std::string& path,
                                           const std::shared_ptr<Loom::Image>& own = nullptr) {
    auto screen = boost::make_shared<ql::BasicScreen>(path);
    // Named, the control starts at its property set's default size.
    screen->control()->set_dimensions({0, 0});
    if (own) screen->control()->set_background_image(own);
    system->push(screen);
    system->calculate();
    return screen;
  }

  std::unique_ptr<app_test::AppInItsFolder> app;
  test_support::ResourceShelf shelf;
  std::shared_ptr<Loom::MemoryImage> by_id = std::make_shared<Loom::MemoryImage>(nullptr);
  std::unique_ptr<ql::ScreenSystem> system;
};

TEST_F(ScreenBackgroundTest, TheSkinsNameAnAnimationOrAnImage) {
  by_id->Create(20, 8);
  auto own = std::make_shared<Loom::MemoryImage>(app.get());
  own->Create(30, 20);
  struct Case {
    const char* path;
    const char* animation;  // the file it plays, or null
    Size image;             // the background image's size, zero for none
  };
  const Case cases[] = {
      {"root/anim", "data/anims/bg.a3d", {0, 0}},
      {"root/literal", "lit/bg.a3d", {0, 0}},
      {"root/bare", "lit/bg.a3d", {0, 0}},
      {"root/picture", nullptr, {12, 10}},
      {"root/framed", nullptr, {14, 6}},
      {"root/byid", nullptr, {20, 8}},
      {"root/kept", nullptr, {30, 20}},
      {"root/empty", nullptr, {0, 0}},
      {"", nullptr, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = c.path;
    const auto screen = shown(path, path == "root/kept" ? own : nullptr);
    ql::ScreenControl* control = screen->control();
    const std::shared_ptr<quern::loom::a3d::Animation> expected =
        c.animation ? ql::load_a3d_animation(c.animation) : nullptr;
    if (c.animation) {
      ASSERT_NE(expected, nullptr);
    }
    EXPECT_EQ(control->background_animation()->animation(), expected);
    const std::shared_ptr<Loom::Image>& image = control->background_image();
    const Size image_size = image ? Size{image->GetWidth(), image->GetHeight()} : Size{0, 0};
    EXPECT_EQ(image_size, c.image);
    // A control without a size takes its image's.
    EXPECT_EQ(control->dimensions(), c.image);
    if (path == "root/kept") {
      EXPECT_EQ(image, own);
    }
    system->pop(screen.get());
    system->calculate();
  }
}

TEST_F(ScreenBackgroundTest, AnAnimatedBackgroundIsDrawnAsItPlays) {
  const auto screen = boost::make_shared<ql::BasicScreen>("root/anim");
  screen->control()->set_dimensions({160, 120});
  system->push(screen);
  system->calculate();
  ASSERT_TRUE(screen->control()->background_animation()->has_animation());

  Loom::MemoryImage frame(app.get());
  frame.Create(160, 120);
  const auto draw = [&] {
    draw_frame(app->manager(), frame);
    return test_support::pixels_of(frame);
  };
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_CONTROL_GOLDENS, "screen_a3d_background_start", draw(), false));
  // The widgets' update advances it by the frame time.
  app->mFrameTime = 500;
  app->manager().RunUpdate();
  EXPECT_FLOAT_EQ(screen->control()->background_animation()->time(), 0.5f);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_CONTROL_GOLDENS, "screen_a3d_background_half", draw(), false));
}

TEST_F(ScreenBackgroundTest, TheOutlineSwitchFillsTheRootControlFirst) {
  by_id->Create(20, 8);
  const auto screen = shown("root/framed");
  screen->control()->set_position({30, 40});
  screen->control()->set_dimensions({50, 20});
  Loom::MemoryImage frame(app.get());
  frame.Create(160, 120);
  const auto draw = [&] { draw_frame(app->manager(), frame); };
  draw();
  const Loom::Color black(0, 0, 0, 255);
  const Loom::Color picture = frame.GetPixel(55, 50);
  EXPECT_NE(picture, black);
  // The switch fills first: the stretched image covers the fill.
  app->mShowOutlines = true;
  draw();
  EXPECT_EQ(frame.GetPixel(55, 50), picture);
  EXPECT_EQ(frame.GetPixel(29, 41), black);
  screen->control()->set_background_image(nullptr);
  draw();
  EXPECT_EQ(frame.GetPixel(30, 40), Loom::Color(100, 100, 100, 255));
  EXPECT_EQ(frame.GetPixel(79, 59), Loom::Color(100, 100, 100, 255));
  EXPECT_EQ(frame.GetPixel(80, 59), black);
  EXPECT_EQ(frame.GetPixel(79, 60), black);
  app->mShowOutlines = false;
}

}  // namespace
}  // namespace control_test
