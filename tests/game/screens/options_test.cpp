// The player's options live under their own keys of the user configuration.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/screens/options.h"
#include "src/quern/loom/config_registry.h"

namespace {

namespace fh = quern::fern_hollow;

// Checks each option in both directions: the setter's value is read from the registry by key, and
// a value written by key is read through the getter. Using only the setter and getter together
// would not notice if both shared a wrong key.
TEST(GameOptionsTest, EachOptionIsReadAndWrittenUnderItsKey) {
  struct BoolCase {
    const char* key;
    std::function<void(bool)> set;
    std::function<bool()> get;
  };
  const BoolCase bool_cases[] = {
      {"options/@full_screen", fh::set_full_screen_option, fh::full_screen_option},
      {"options/@acceleration", fh::set_acceleration_option, fh::acceleration_option},
      {"options/@custom_cursor", fh::set_custom_cursor_option, fh::custom_cursor_option},
      {"options/@game_warnings", fh::set_game_warnings_option, fh::game_warnings_option},
  };
  quern::loom::ConfigRegistry& users = quern::loom::user_config();
  for (const BoolCase& c : bool_cases) {
    SCOPED_TRACE(c.key);
    for (bool value : {true, false}) {
      c.set(value);
      EXPECT_EQ(users.get_bool(c.key), value);
      EXPECT_EQ(c.get(), value);
      // Writes past the setter, so a getter that returned a remembered value would fail. For value
      // true the registry now holds false, and the getter must say false.
      users.set_bool(c.key, !value);
      EXPECT_EQ(c.get(), !value);
    }
  }

  struct IntCase {
    const char* key;
    std::function<void(int)> set;
    std::function<int()> get;
  };
  const IntCase int_cases[] = {
      {"options/@music_volume", fh::set_music_volume_option, fh::music_volume_option},
      {"options/@sound_volume", fh::set_sound_volume_option, fh::sound_volume_option},
  };
  for (const IntCase& c : int_cases) {
    SCOPED_TRACE(c.key);
    // 37 and 80 differ, so the getter check cannot pass on the value left by the setter.
    c.set(37);
    EXPECT_EQ(users.get_int(c.key), 37);
    users.set_int(c.key, 80);
    EXPECT_EQ(c.get(), 80);
  }
}

}  // namespace
