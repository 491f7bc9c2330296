// The asset audit: every skin, resource and sound lookup that finds nothing is recorded while a
// recorder lives, found ones are not, and the answers are the same with and without it.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/support/game_harness.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/named_sounds.h"
#include "support/asset_miss_recorder.h"

namespace {

namespace ql = quern::loom;

// Each lookup's answer as text, so a run with the recorder can be compared with one without.
std::vector<std::string> missing_lookups() {
  ql::Skin& skin = ql::skin();
  const quern::math::Point2<int> position = skin.position("root/waterpot");
  const std::wstring text = skin.text("root/greeting");
  return {std::string(text.begin(), text.end()),
          skin.value("root/waterpot", "tint", "blue"),
          std::to_string(skin.int_value("root/waterpot", "speed", 7)),
          std::to_string(position.x) + "," + std::to_string(position.y),
          std::to_string(skin.get_image("data/pictures/none.png") != nullptr),
          std::to_string(skin.get_font("data/fonts/none.txt") != nullptr),
          std::to_string(skin.find_image("IMAGE_BUTTON") != nullptr),
          std::to_string(skin.find_font("FONT_LABEL") != nullptr),
          std::to_string(ql::load_sound("data/sounds/none", false)),
          std::to_string(ql::play_sound("data/sounds/none", false, false))};
}

// A value read once is registered with the property system and read from there afterwards, so
// each run has a harness of its own.
TEST(AssetMissTest, LookupsThatFindNothingAreRecordedAsAskedAndFoundOnesAreNot) {
  std::vector<std::string> observed;
  {
    game_test::GameHarness harness;
    test_support::AssetMissRecorder recorder;
    EXPECT_TRUE(ql::skin().image_at("root/vegetations/sprout"));
    EXPECT_EQ(ql::skin().value("root/waterpot", "path", "?"), "pictures/waterpot.png");
    EXPECT_EQ(recorder.misses(), std::vector<std::string>{});

    observed = missing_lookups();
    EXPECT_EQ(observed, (std::vector<std::string>{"root/greeting", "blue", "7", "0,0", "0", "0", "0", "0", "-1", "0"}));
    EXPECT_EQ(recorder.misses(), (std::vector<std::string>{
                                     "value root/waterpot/@position",
                                     "text root/greeting",
                                     "value root/waterpot/@tint",
                                     "value root/waterpot/@speed",
                                     "image data/pictures/none.png",
                                     "font data/fonts/none.txt",
                                     "image IMAGE_BUTTON",
                                     "font FONT_LABEL",
                                     "sound data\\sounds\\none",
                                     "sound data\\sounds\\none",
                                 }));
    EXPECT_EQ(recorder.outside({"text root/greeting", "value root/waterpot/@tint", "value root/waterpot/@speed",
                                "value root/waterpot/@position", "image data/pictures/none.png",
                                "font data/fonts/none.txt", "image IMAGE_BUTTON", "font FONT_LABEL"}),
              std::set<std::string>{"sound data\\sounds\\none"});
  }
  // Without an observer the answers are the same, and a recorder made later sees none of it.
  game_test::GameHarness harness;
  EXPECT_EQ(missing_lookups(), observed);
  test_support::AssetMissRecorder later;
  EXPECT_EQ(later.misses(), std::vector<std::string>{});
}

}  // namespace
