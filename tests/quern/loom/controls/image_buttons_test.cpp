// Image push buttons and image check boxes driven by scripted mouse input: the image each state
// shows, the check box's flip on a release over it, and how each draws.
#include "src/quern/loom/gui/image_buttons.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/raster/triangle_rasterizer.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/property_managers.h"
#include "support/memory_image_pixels.h"
#include "tests/platform/d3d9/golden.h"
#include "tests/quern/loom/controls/button_fixture.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
using Image = std::shared_ptr<Loom::Image>;

std::shared_ptr<Loom::MemoryImage> solid(int width, int height, const Loom::Color& color) {
  auto image = std::make_shared<Loom::MemoryImage>(nullptr);
  image->Create(width, height);
  Loom::Graphics g(image.get());
  g.SetColor(color);
  g.FillRect(0, 0, width, height);
  return image;
}

// The red of the control's pixel when drawn alone into a 40 by 30 image; -1 where it is
// transparent. Blending may take one off a channel.
int red_at(ql::Control& c, int x, int y);

// The control drawn alone into a 40 by 30 image.
std::shared_ptr<Loom::MemoryImage> picture(ql::Control& c) {
  auto image = std::make_shared<Loom::MemoryImage>(nullptr);
  image->Create(40, 30);
  Loom::Graphics g(image.get());
  c.draw_at(&g, 0, 0);
  return image;
}

int red_at(ql::Control& c, int x, int y) {
  const Loom::Color pixel = picture(c)->GetPixel(x, y);
  return pixel.mAlpha == 0 ? -1 : pixel.mRed;
}

class ImageButtonsTest : public ButtonTest {
 protected:
  Image normal = solid(4, 4, Loom::Color(10, 0, 0, 255));
  Image active = solid(4, 4, Loom::Color(20, 0, 0, 255));
  Image selected = solid(4, 4, Loom::Color(30, 0, 0, 255));
  Image disabled = solid(4, 4, Loom::Color(40, 0, 0, 255));
  Image checked_normal = solid(4, 4, Loom::Color(0, 10, 0, 255));
  Image checked_active = solid(4, 4, Loom::Color(0, 20, 0, 255));
  Image checked_selected = solid(4, 4, Loom::Color(0, 30, 0, 255));
  Image checked_disabled = solid(4, 4, Loom::Color(0, 40, 0, 255));

  // The eight images under "root/box" (the push button reads the first four under "root/push").
  void shelve() {
    const std::pair<const char*, Image> images[] = {
        {"normal", normal},
        {"active", active},
        {"selected", selected},
        {"disabled", disabled},
        {"checked-normal", checked_normal},
        {"checked-active", checked_active},
        {"checked-selected", checked_selected},
        {"checked-disabled", checked_disabled},
    };
    for (const auto& [state, image] : images) {
      shelf.add_image(std::string("root/box/") + state, image);
      shelf.add_image(std::string("root/push/") + state, image);
    }
    make_skin("<root/>");
  }
  template <class Button>
  std::unique_ptr<Button> place(std::unique_ptr<Button> b) {
    b->set_position({20, 20});
    b->set_dimensions({20, 10});
    widgets().AddWidget(b->widget());
    return b;
  }
};

TEST_F(ImageButtonsTest, APushButtonShowsTheImageOfEachStateStretchedIntoItself) {
  shelve();
  auto b = place(std::make_unique<ql::ImagePushButton>(nullptr, "root/push", ql::kLangPropertyManagerId));
  EXPECT_TRUE(b->is_editable());
  EXPECT_EQ(b->normal_image(), normal);
  EXPECT_EQ(b->disabled_image(), disabled);
  EXPECT_EQ(b->current_image(), normal);
  move(25, 25);
  EXPECT_EQ(b->current_image(), active);
  press(25, 25);
  EXPECT_EQ(b->current_image(), selected);
  move(100, 100);
  EXPECT_EQ(b->current_image(), normal);
  move(25, 25);
  EXPECT_EQ(b->current_image(), selected) << "back over it while still pressed";
  release(25, 25);
  EXPECT_EQ(b->current_image(), active);
  // Stretched: the 4 by 4 image fills the 20 by 10 control.
  EXPECT_NEAR(red_at(*b, 19, 9), 20, 1);
  EXPECT_EQ(red_at(*b, 20, 9), -1);

  // Disabling it while hovered runs on_deactivated; the disabled image shows while disabled.
  Log sounds;
  b->set_sound_player([&](const std::string& word) { sounds.push_back(word); });
  b->disable();
  EXPECT_EQ(sounds, Log{"deactivated"}) << "the basic hook runs first";
  EXPECT_EQ(b->current_image(), normal);
  EXPECT_NEAR(red_at(*b, 0, 0), 40, 1);
  b->set_disabled_image(nullptr);
  EXPECT_NEAR(red_at(*b, 0, 0), 10, 1);
}

TEST_F(ImageButtonsTest, APushButtonWithoutAPathDrawsNothingUntilGivenImages) {
  make_skin("<root/>");
  auto b = place(std::make_unique<ql::ImagePushButton>(nullptr, "", ql::kLangPropertyManagerId));
  EXPECT_EQ(b->current_image(), nullptr);
  EXPECT_EQ(red_at(*b, 5, 5), -1);
  b->set_active_image(active);
  EXPECT_EQ(b->current_image(), nullptr);
  b->set_normal_image(normal);
  EXPECT_EQ(b->current_image(), normal);
  EXPECT_NEAR(red_at(*b, 5, 5), 10, 1);
  ql::ImagePushButton plain;
  EXPECT_EQ(plain.current_image(), nullptr);
}

TEST_F(ImageButtonsTest, ACheckBoxFlipsOnAReleaseOverItOnly) {
  shelve();
  auto b = place(std::make_unique<ql::ImageCheckButton>(nullptr, "root/box"));
  Log changes;
  b->set_on_check_changed([&](bool on) { changes.push_back(on ? "checked" : "unchecked"); });
  EXPECT_EQ(b->current_image(), normal);

  // Press, move off, release: nothing flips.
  press(25, 25);
  EXPECT_EQ(b->current_image(), selected);
  move(100, 100);
  release(100, 100);
  EXPECT_FALSE(b->is_checked());
  EXPECT_EQ(b->current_image(), normal);

  // Press and release over it: selected, then checked and hovered.
  press(25, 25);
  EXPECT_EQ(b->current_image(), selected);
  release(25, 25);
  EXPECT_TRUE(b->is_checked());
  EXPECT_EQ(b->current_image(), checked_active);
  EXPECT_EQ(changes, Log{"checked"});
  press(25, 25);
  EXPECT_EQ(b->current_image(), checked_selected);
  move(100, 100);
  EXPECT_EQ(b->current_image(), checked_normal);
  release(100, 100);
  EXPECT_EQ(b->current_image(), checked_normal);
  EXPECT_EQ(changes, Log{"checked"});

  // The same value calls nothing; a new one picks the image by the hover.
  b->set_checked(true);
  EXPECT_EQ(changes, Log{"checked"});
  b->set_checked(false);
  EXPECT_EQ(b->current_image(), normal);
  move(25, 25);
  b->set_checked(true);
  EXPECT_EQ(b->current_image(), checked_active);
  EXPECT_EQ(changes, (Log{"checked", "unchecked", "checked"}));

  // Disabled and checked: always the "/disabled" image.
  b->disable();
  EXPECT_NEAR(red_at(*b, 1, 1), 40, 1);
  // Drawn at its own size, not stretched.
  b->set_enabled(true);
  EXPECT_EQ(red_at(*b, 5, 1), -1);
}

TEST_F(ImageButtonsTest, ACheckBoxTakesANormalImageAsCurrentOnlyWhenItHasNone) {
  make_skin("<root/>");
  ql::ImageCheckButton b(nullptr, "");
  EXPECT_TRUE(b.is_editable());
  EXPECT_EQ(b.current_image(), nullptr);
  b.set_normal_image(normal);
  EXPECT_EQ(b.current_image(), normal);
  b.set_normal_image(active);
  EXPECT_EQ(b.current_image(), normal);
}

// A box with a frame, and a tick when checked; lighter while hovered, grey when disabled.
std::shared_ptr<Loom::MemoryImage> box(const Loom::Color& frame, const Loom::Color& inside, bool tick) {
  auto image = std::make_shared<Loom::MemoryImage>(nullptr);
  image->Create(16, 16);
  Loom::Graphics g(image.get());
  g.SetColor(frame);
  g.FillRect(0, 0, 16, 16);
  g.SetColor(inside);
  g.FillRect(2, 2, 12, 12);
  if (tick) {
    g.SetColor(Loom::Color(40, 110, 30, 255));
    for (int i = 0; i < 4; ++i) g.FillRect(4 + i, 8 + i, 2, 2);
    for (int i = 0; i < 6; ++i) g.FillRect(7 + i, 10 - i, 2, 2);
  }
  return image;
}

TEST_F(ImageButtonsTest, TheFourLooksOfACheckBox) {
  TriangleRasterizer::InitDrawTable();
  const Loom::Color wood(120, 80, 40, 255), straw(245, 230, 180, 255), light(255, 245, 210, 255);
  make_skin("<root/>");
  auto b = place(std::make_unique<ql::ImageCheckButton>(nullptr, ""));
  b->set_normal_image(box(wood, straw, false));
  b->set_active_image(box(wood, light, false));
  b->set_checked_normal_image(box(wood, straw, true));
  b->set_checked_active_image(box(wood, light, true));
  b->set_disabled_image(box(Loom::Color(120, 120, 120, 255), Loom::Color(200, 200, 200, 255), false));

  Loom::MemoryImage strip(nullptr);
  strip.Create(88, 20);
  {
    Loom::Graphics g(&strip);
    g.SetColor(Loom::Color(90, 140, 60, 255));
    g.FillRect(0, 0, 88, 20);
  }
  int x = 2;
  const auto shot = [&] {
    Loom::Graphics g(&strip);
    b->draw_at(&g, x, 2);
    x += 22;
  };
  shot();
  move(25, 25);
  shot();
  press(25, 25);
  release(25, 25);
  move(100, 100);
  shot();
  b->disable();
  shot();
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_CONTROL_GOLDENS, "image_check_box_looks", test_support::pixels_of(strip),
                                          false));
}

}  // namespace
}  // namespace control_test
