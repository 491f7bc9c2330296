// The hearts row over the fixture set "root/progresses/attack_bug" of the language properties
// (five hearts, offset (3, -20), the 16x14 heart picture): the draw calls of the plain, shrunk
// and faded hearts, the unit, the fade's range, live property edits and a frame of two rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/media/graphics.h"
#include "game/progress/heart_progress.h"
#include "game/screens/resource_manager.h"
#include "game/support/game_harness.h"
#include "platform/d3d9/golden.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/property_managers.h"
#include "support/memory_image_pixels.h"
#include "support/recording_image.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;

const char kHeartsSet[] = "root/progresses/attack_bug";

// Blits with their colour, without the source's name.
class HeartCanvas : public test_support::RecordingImage {
 public:
  HeartCanvas() : RecordingImage(800, 600, "canvas") {}
  void Blit(Loom::Image*, int x, int y, const Loom::Rect& s, const Loom::Color& c, int) override {
    log.push_back("Blit " + std::to_string(x) + "," + std::to_string(y) + " src " + test_support::Str(s) + " " +
                  test_support::Str(c));
  }
  void begin_draw() override {}
  void BlitStretched(Loom::Image*, const Loom::Rect& d, const Loom::Rect& s, const Loom::Rect&, const Loom::Color& c,
                     int, bool) override {
    log.push_back("BlitStretched " + test_support::Str(d) + " src " + test_support::Str(s) + " " +
                  test_support::Str(c));
  }
};

void edit_heart_look(const std::string& key, const std::string& text) {
  ql::LoomPropertyHolder editor(kHeartsSet, ql::kLangPropertyManagerId);
  editor.find_or_add_property(key, text, nullptr)->set_value(text);
}

class HeartProgressTest : public ::testing::Test {
 protected:
  std::vector<std::string> draw_calls(fh::HeartProgress& hearts) {
    HeartCanvas canvas;
    Loom::Graphics g(&canvas);
    g.Translate(10, 5);
    hearts.draw(&g);
    // The context's colour is its own again.
    EXPECT_FALSE(g.GetTintImages());
    return canvas.log;
  }

  game_test::GameHarness harness_;
};

TEST_F(HeartProgressTest, FullHeartsThenAShrunkOneCentredOnTheRow) {
  fh::HeartProgress hearts(kHeartsSet);
  ASSERT_EQ(hearts.max_hearts(), 5);
  ASSERT_EQ(hearts.center_offset(), quern::math::Point2<int>(3, -20));
  ASSERT_TRUE(hearts.image());
  EXPECT_EQ(hearts.image(), fh::ResourceManager::instance()->get_image("common", "data/pictures/heart"));
  hearts.set_max_value(10);
  hearts.set_position(100, 50);
  EXPECT_EQ(hearts.unit(), 2.0f);

  const std::string full = " src 0,0,16,14 rgba(255,255,255,255)";
  const std::string faded = " src 0,0,16,14 rgba(255,255,255,128)";
  struct Case {
    float value;
    float fade;
    std::vector<std::string> calls;
  };
  // Left = 100 + 3 + 10 - 16 x count / 2; top = 50 - 20 + 5.
  const Case cases[] = {
      // Centred as for two: a full heart and one at half size in the second cell.
      {3, 1.0f, {"Blit 97,35" + full, "BlitStretched 117,38,8,7 src 0,0,16,14 rgba(255,255,255,255)"}},
      // An exact multiple: centred as for three, the last through the shrinking path at full size.
      {4, 1.0f, {"Blit 89,35" + full, "BlitStretched 105,35,16,14 src 0,0,16,14 rgba(255,255,255,255)"}},
      {3, 0.5f, {"Blit 97,35" + faded, "BlitStretched 117,38,8,7 src 0,0,16,14 rgba(255,255,255,128)"}},
      {0.5f, 0.0f, {"BlitStretched 111,40,4,4 src 0,0,16,14 rgba(255,255,255,0)"}},
      {0, 1.0f, {}},
      {-2, 1.0f, {}},
  };
  for (const Case& c : cases) {
    hearts.set_value(c.value);
    hearts.set_fade(c.fade);
    EXPECT_EQ(draw_calls(hearts), c.calls) << c.value << " at " << c.fade;
  }
}

TEST_F(HeartProgressTest, TheUnitTheFadeAndEditsOfTheLook) {
  fh::HeartProgress hearts(kHeartsSet);
  struct Case {
    const char* max_hearts;
    float max_value;
    float unit;
  };
  // Below one heart the unit stays 1 rather than dividing by zero.
  const Case cases[] = {{"5", 10, 2.0f}, {"10", 5, 1.0f}, {"4", 4, 1.0f}, {"4", 5, 1.25f}, {"0", 10, 1.0f}, {"-3", 10, 1.0f}};
  for (const Case& c : cases) {
    edit_heart_look("max_hearts", c.max_hearts);
    hearts.set_max_value(c.max_value);
    EXPECT_EQ(hearts.unit(), c.unit) << c.max_hearts << " for " << c.max_value;
  }

  struct FadeCase {
    float given, kept;
  };
  for (const FadeCase& c : {FadeCase{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}}) {
    hearts.set_fade(c.given);
    EXPECT_EQ(hearts.fade(), c.kept) << c.given;
  }

  // No hearts and no fade: nothing; no picture: nothing.
  edit_heart_look("max_hearts", "0");
  hearts.set_position(100, 50);
  hearts.set_value(3);
  hearts.set_fade(0);
  EXPECT_TRUE(draw_calls(hearts).empty());
  hearts.set_fade(1);
  EXPECT_EQ(draw_calls(hearts).size(), 3u);
  edit_heart_look("center_offset", "0; 0");
  hearts.set_position(0, 0);
  hearts.set_value(0.5f);
  EXPECT_EQ(draw_calls(hearts),
            std::vector<std::string>{"BlitStretched 6,8,8,7 src 0,0,16,14 rgba(255,255,255,255)"});
  edit_heart_look("image", "");
  EXPECT_FALSE(hearts.image());
  EXPECT_TRUE(draw_calls(hearts).empty());

  // A set the language file lacks gets the defaults.
  fh::HeartProgress bare("root/progresses/missing_set");
  EXPECT_EQ(bare.max_hearts(), 0);
  EXPECT_EQ(bare.center_offset(), quern::math::Point2<int>(0, 0));
  EXPECT_FALSE(bare.image());
  EXPECT_EQ(bare.fade(), 1.0f);
}

TEST_F(HeartProgressTest, TwoRowsAtFullAndHalfFade) {
  const std::shared_ptr<Loom::Image> meadow = ql::skin().load_image("data/pictures/meadow");
  ASSERT_TRUE(meadow);
  fh::HeartProgress hearts(kHeartsSet);
  hearts.set_max_value(10);
  {
    Loom::Graphics g(&harness_.frame());
    g.DrawImage(meadow, 0, 0);
    hearts.set_value(7);
    hearts.set_position(400, 280);
    hearts.draw(&g);
    hearts.set_value(4.5f);
    hearts.set_fade(0.5f);
    hearts.set_position(400, 310);
    hearts.draw(&g);
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_PROGRESS_GOLDENS, "heart_rows",
                                          test_support::pixels_of(harness_.frame()), false));
}

}  // namespace
