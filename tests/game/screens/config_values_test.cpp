// The game layer's configuration values on the real game application: a first start adds every
// player option with its default to the user configuration and writes it, full screen included,
// and the application switches take their defaults when the file lacks them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "game/progress/config_values.h"
#include "game/support/screen_harness.h"
#include "src/quern/loom/config_files.h"
#include "src/quern/loom/config_registry.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;

class ConfigValuesTest : public game_test::ScreenHarness {};

TEST_F(ConfigValuesTest, AFirstStartWritesEveryOptionWithItsDefault) {
  EXPECT_EQ(ql::user_config().get_int("options/@music_volume"), 50);
  EXPECT_EQ(ql::user_config().get_int("options/@sound_volume"), 100);
  EXPECT_EQ(ql::user_config().get_int("options/@show_capacity"), 1);
  for (const char* flag : {"options/@full_screen", "options/@acceleration", "options/@custom_cursor",
                           "options/@game_warnings"})
    EXPECT_TRUE(ql::user_config().get_bool(flag)) << flag;

  std::ifstream file(ql::user_config_path("config"));
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("full_screen=\"true\""), std::string::npos) << text;

  const fh::GameConfigValues& values = fh::game_config_values();
  EXPECT_TRUE(values.show_load_progress.value());
  EXPECT_TRUE(values.use_patches.value());
  EXPECT_TRUE(values.use_auto_patches_updates.value());
  EXPECT_FALSE(values.debug_quests.value());
  EXPECT_FALSE(fh::cheats_enabled());
  EXPECT_TRUE(ql::app_config().has_value("debug/@show_load_progress"));
}

}  // namespace
