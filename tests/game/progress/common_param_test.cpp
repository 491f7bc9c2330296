// The common parameters: read from "root/common" of the language file, followed while the
// holder lives, and at their initial values without a property manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/progress/common_param.h"
#include "game/support/game_harness.h"
#include "src/quern/loom/properties/property.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using Names = std::vector<std::string>;

class CommonParamTest : public ::testing::Test {
 protected:
  void SetUp() override { fh::CommonParam::reset_instance(); }
  // The holder must go before the harness's property managers do.
  void TearDown() override { fh::CommonParam::reset_instance(); }
};

TEST_F(CommonParamTest, WithoutAManagerTheInitialValuesStay) {
  const fh::CommonParam& common = fh::CommonParam::instance();
  EXPECT_EQ(common.gold_at_start(), 0);
  EXPECT_EQ(common.water_at_start(), 0);
  EXPECT_TRUE(common.vegetations_at_start().empty());
  EXPECT_EQ(common.bouquet_price_k(), 1.0f);
  EXPECT_EQ(&fh::CommonParam::instance(), &common);
}

// The fixture gives gold 40, the factor 1.5 and the text "romashka; tulip; ", but no water.
TEST_F(CommonParamTest, ValuesComeFromTheLanguageFileWithWaterDefaultingToFive) {
  game_test::GameHarness harness;
  fh::CommonParam& common = fh::CommonParam::instance();
  EXPECT_EQ(common.gold_at_start(), 40);
  EXPECT_EQ(common.vegetations_at_start(), (Names{"romashka", "tulip"}));
  EXPECT_EQ(common.water_at_start(), 5);
  EXPECT_EQ(common.bouquet_price_k(), 1.5f);
  fh::CommonParam::reset_instance();
}

TEST_F(CommonParamTest, EditsAreFollowedUntilTheHolderIsReleased) {
  game_test::GameHarness harness;
  fh::CommonParam& common = fh::CommonParam::instance();
  ql::LoomPropertyHolder editor("root/common", false);
  editor.find_or_add_property("gold_at_start", "0", nullptr)->set_value("75");
  editor.find_or_add_property("vegetations_at_start", "", nullptr)->set_value("rose");
  EXPECT_EQ(common.gold_at_start(), 75);
  EXPECT_EQ(common.vegetations_at_start(), (Names{"rose"}));

  common.release_holder();
  editor.find_or_add_property("gold_at_start", "0", nullptr)->set_value("99");
  editor.find_or_add_property("vegetations_at_start", "", nullptr)->set_value("");
  EXPECT_EQ(common.gold_at_start(), 75);
  EXPECT_EQ(common.vegetations_at_start(), (Names{"rose"}));
}

}  // namespace
