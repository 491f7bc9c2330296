// A picture spot whose rectangle and picture are language properties: the fixture sets
// "root/level_up/badge" (a daisy in (10, 20) 40x30) and "root/level_up/blank" (no picture).
#include <gtest/gtest.h>

#include <string>

#include "game/farm/image_spot_prop.h"
#include "game/screens/resource_manager.h"
#include "game/support/game_harness.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/property_managers.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;

std::string spot_rectangle_text(const ql::ImageSpot& spot) {
  const ql::BasicSpot::Rectangle& r = spot.rectangle();
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

void edit_spot_property(const std::string& set, const std::string& key, const std::string& text) {
  ql::LoomPropertyHolder editor(set, ql::kLangPropertyManagerId);
  editor.find_or_add_property(key, text, nullptr)->set_value(text);
}

TEST(ImageSpotPropTest, ThePictureAndTheRectangleFollowTheLanguageProperties) {
  game_test::GameHarness harness;
  ql::Control owner;
  fh::ImageSpotProp badge(&owner, "root/level_up/badge", "level_up");
  const ql::ImageSpot& spot = *badge.spot();
  ASSERT_TRUE(spot.image());
  EXPECT_EQ(spot.image(), fh::ResourceManager::instance()->get_image("level_up", "data/pictures/daisy"));
  EXPECT_EQ(spot.image()->GetWidth(), 40);
  EXPECT_EQ(spot_rectangle_text(spot), "10,20,50,50");
  EXPECT_EQ(badge.holder().manager(), ql::lang_property_manager());

  // Edits show at once; a name with no picture, or none, leaves the rectangle alone.
  edit_spot_property("root/level_up/badge", "image", "data/pictures/tulip");
  EXPECT_EQ(spot.image(), fh::ResourceManager::instance()->get_image("level_up", "data/pictures/tulip"));
  ASSERT_TRUE(spot.image());
  for (const char* name : {"data/pictures/none", ""}) {
    edit_spot_property("root/level_up/badge", "image", name);
    EXPECT_FALSE(spot.image()) << name;
    EXPECT_EQ(spot_rectangle_text(spot), "10,20,50,50") << name;
  }
  edit_spot_property("root/level_up/badge", "dimensions", "12; 13");
  EXPECT_EQ(spot_rectangle_text(spot), "10,20,22,33");

  fh::ImageSpotProp blank(&owner, "root/level_up/blank", "level_up");
  EXPECT_FALSE(blank.spot()->image());
  EXPECT_EQ(spot_rectangle_text(*blank.spot()), "5,6,12,14");
  // The holder left the empty picture name in the set for the editor.
  EXPECT_EQ(ql::LoomPropertyHolder("root/level_up/blank", ql::kLangPropertyManagerId).property_text("image", "x", nullptr),
            "");
}

}  // namespace
