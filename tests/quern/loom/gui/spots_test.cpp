// The spot base's hooks, the string spot's rendered line and the image spot's placements,
// drawn into a recording image.
#include "src/quern/loom/gui/spot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/media/graphics.h"
#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "src/quern/loom/gui/image_spot.h"
#include "src/quern/loom/gui/string_spot.h"
#include "support/recording_image.h"
#include "tests/quern/loom/gui/fixed_font.h"

namespace {

namespace ql = quern::loom;
using Size = quern::math::Dimensions2<int>;
using Point = quern::math::Point2<int>;

// Spots are driven through their public setters, update and draw, and the tests compare logs of
// text with what should have been called. HookSpot records the name of each protected hook, which
// shows both whether the base class called it and in what order. The string and image spots
// instead draw through a real graphics context into a recording image, so their placement is read
// from the blit lines. Each test carries one spot through successive states, so its steps depend
// on those before them.
class HookSpot : public ql::BasicSpot {
 public:
  std::vector<std::string> hooks;
  // What on_update returns; update() is expected to hand it to the caller unchanged.
  bool changed = true;

 protected:
  void on_draw(Loom::Graphics*) override { hooks.push_back("draw"); }
  bool on_update(float) override {
    hooks.push_back("update");
    return changed;
  }
  void on_position_changed() override { hooks.push_back("position"); }
  void on_dimensions_changed() override { hooks.push_back("dimensions"); }
};

using Hooks = std::vector<std::string>;

TEST(BasicSpotTest, SettersCallTheirHooks) {
  HookSpot spot;
  EXPECT_TRUE(spot.is_visible());
  spot.set_dimensions({30, 20});
  spot.set_position({5, 6});
  EXPECT_EQ(spot.rectangle().right, 35);
  EXPECT_EQ(spot.rectangle().bottom, 26);
  EXPECT_EQ(spot.hooks, (Hooks{"dimensions", "position"}));

  spot.hooks.clear();
  spot.set_position({5, 6});
  spot.set_dimensions({30, 20});
  EXPECT_EQ(spot.hooks, (Hooks{"position"})) << "the same position still calls its hook, the same size not";

  // The cases run in order on one spot, each starting from the rectangle the last one left. The
  // first repeats 5,6 with size 30 x 20 and calls nothing, unlike set_position above. The second
  // moves but stays 30 x 20, the third only widens to 40 - 7 = 33, and the last changes both,
  // position first.
  struct Case {
    int left, top, right, bottom;
    Hooks hooks;
  } cases[] = {
      {5, 6, 35, 26, {}},
      {7, 8, 37, 28, {"position"}},
      {7, 8, 40, 28, {"dimensions"}},
      {1, 2, 10, 10, {"position", "dimensions"}},
  };
  for (const Case& c : cases) {
    spot.hooks.clear();
    spot.set_rectangle(c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(spot.hooks, c.hooks) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    EXPECT_EQ(spot.dimensions(), (Size{c.right - c.left, c.bottom - c.top}));
  }
}

TEST(BasicSpotTest, AHiddenSpotDoesNotDrawButUpdates) {
  HookSpot spot;
  // A null context will do here because HookSpot's on_draw ignores it.
  spot.draw(nullptr);
  spot.hide();
  spot.draw(nullptr);
  spot.changed = false;
  EXPECT_FALSE(spot.update(0.1f));
  spot.changed = true;
  EXPECT_TRUE(spot.update(0.1f));
  // Three entries for four calls: the draw made while hidden leaves no trace.
  EXPECT_EQ(spot.hooks, (Hooks{"draw", "update", "update"}));
  spot.set_visible(true);
  spot.draw(nullptr);
  EXPECT_EQ(spot.hooks.back(), "draw");
}

class SpotDrawing : public ::testing::Test {
 protected:
  // Only the destination's blits, not its begin and end marks.
  std::vector<std::string> blits() const {
    std::vector<std::string> out;
    for (const std::string& line : screen.log)
      if (line.rfind("Blit", 0) == 0) out.push_back(line);
    return out;
  }

  // Declared before the context, which keeps its address and so must be destroyed first.
  test_support::RecordingImage screen{800, 600, "screen"};
  Loom::Graphics g{&screen};
};

TEST_F(SpotDrawing, AStringSpotRendersItsLineOnceAndShowsItsLeftPart) {
  auto font = std::make_shared<test_support::FixedFont>();
  ql::StringSpot spot;
  spot.set_text(L"hello");
  EXPECT_EQ(spot.text_size(), (Size{0, 0})) << "no font yet";
  spot.draw(&g);
  spot.set_font(font);
  EXPECT_EQ(spot.text_size(), (Size{70, 12}));
  spot.set_rectangle(100, 40, 130, 60);
  // This colour goes into the rendered line; the blits below stay white, so it is not applied
  // twice.
  spot.set_color({1, 2, 3, 200});
  spot.draw(&g);
  spot.draw(&g);
  EXPECT_EQ(font->draws, (std::vector<std::string>{"10,9 'hello' 1,2,3,200 clip 0,0,50,12"}));

  // Centring puts the middle of the shown part on the spot's left edge, and leaves y alone. With
  // 30 of the 70 pixels shown x is 100 - 15 = 85; once the spot is 200 wide the whole line shows
  // at 100 - 35 = 65.
  spot.set_centered();
  spot.draw(&g);
  spot.set_dimensions({200, 20});
  spot.draw(&g);
  spot.set_rotation(90);
  spot.draw(&g);
  EXPECT_EQ(font->draws.size(), 1u) << "rotation keeps the rendered line";
  EXPECT_EQ(blits(), (std::vector<std::string>{
                         "Blit ? 100,40 src 0,0,30,12 rgba(255,255,255,255)",
                         "Blit ? 100,40 src 0,0,30,12 rgba(255,255,255,255)",
                         "Blit ? 85,40 src 0,0,30,12 rgba(255,255,255,255)",
                         "Blit ? 65,40 src 0,0,70,12 rgba(255,255,255,255)",
                         "BlitRotated ? 65,40 src 0,0,70,12 a90 c35,6",
                     }));

  // Setting an equal colour and text keeps the rendered line; only the changed red value below
  // makes the font draw again.
  spot.set_color({1, 2, 3, 200});
  spot.set_text(L"hello");
  spot.draw(&g);
  EXPECT_EQ(font->draws.size(), 1u);
  spot.set_color({9, 2, 3, 200});
  spot.draw(&g);
  EXPECT_EQ(font->draws.back(), "10,9 'hello' 9,2,3,200 clip 0,0,50,12");

  spot.set_text(L"");
  EXPECT_EQ(spot.text_size(), (Size{0, 0}));
  // The whole log is counted, not just the blits, so an empty text may not even begin a draw on
  // the screen.
  const size_t before = screen.log.size();
  spot.draw(&g);
  EXPECT_EQ(screen.log.size(), before);
}

TEST_F(SpotDrawing, AnImageSpotPlacesClipsTintsAndScales) {
  auto image = std::make_shared<test_support::RecordingImage>(100, 60, "picture");
  ql::ImageSpot spot;
  spot.draw(&g);
  EXPECT_EQ(spot.image_dimensions(), (Size{0, 0}));
  spot.set_image(image);
  spot.set_rectangle(10, 10, 50, 200);
  spot.draw(&g);  // narrower than the image: its top-left part
  // Scaling keeps the centre of the full-size image, not of the spot: 10 + 50 = 60 across and 10 +
  // 30 = 40 down, so the 50 x 30 result starts at 35,25.
  spot.set_scale(0.5f);
  spot.draw(&g);  // the whole image about its centre
  spot.set_scale(1.0f);
  spot.set_rectangle(100, 100, 140, 290);
  // Centred placement uses the image's full size even though only 40 columns are shown: x is 100 +
  // (40 - 100) / 2 = 70 and y is 100 + (190 - 60) / 2 = 165.
  spot.set_centered(true);
  spot.draw(&g);
  spot.set_mirrored(true);
  spot.draw(&g);
  EXPECT_EQ(blits(), (std::vector<std::string>{
                         "Blit picture 10,10 src 0,0,40,60 rgba(255,255,255,255)",
                         "BlitStretched picture 35,25,50,30 src 0,0,100,60 clip 0,0,800,600",
                         "Blit picture 70,165 src 0,0,40,60 rgba(255,255,255,255)",
                         "BlitMirrored picture 70,165 src 0,0,40,60",
                     }));

  // The tint is the context's colour for the draw only, and the context's own comes back.
  screen.log.clear();
  spot.set_mirrored(false);
  spot.set_centered(false);
  spot.set_rectangle(10, 10, 50, 200);
  spot.set_color({200, 100, 50, 128});
  // A colour unlike the tint, so that a draw which failed to restore it would show.
  g.SetColor({1, 2, 3, 4});
  spot.draw(&g);
  EXPECT_EQ(blits(), (std::vector<std::string>{"Blit picture 10,10 src 0,0,40,60 rgba(200,100,50,128)"}));
  EXPECT_EQ(g.GetColor(), Loom::Color(1, 2, 3, 4));
  EXPECT_FALSE(g.GetTintImages());

  // The explicit source rectangle is only reported.
  EXPECT_EQ(spot.source_rect(), Loom::Rect(0, 0, 100, 60));
  spot.set_source_rect({5, 6, 7, 8});
  EXPECT_EQ(spot.source_rect(), Loom::Rect(5, 6, 7, 8));
  screen.log.clear();
  spot.draw(&g);
  EXPECT_EQ(blits(), (std::vector<std::string>{"Blit picture 10,10 src 0,0,40,60 rgba(200,100,50,128)"}));
  spot.reset_source_rect();
  EXPECT_EQ(spot.source_rect(), Loom::Rect(0, 0, 100, 60));
}

}  // namespace
