/*
 * Keeps the player's options as entries of the user configuration, applies them to the running
 * application and loads the two text property files. The getters share two typed helpers and hold
 * no copies, and apply_options reads through those same getters. A changed value must therefore be
 * stored before apply_options can act on it.
 */
#include "game/screens/options.h"

#include <string>

#include "game/screens/app.h"
#include "game/screens/paths.h"
#include "src/quern/loom/app.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace {

int option_int_value(const char* key) {
  const int fall_back = 0;
  return quern::loom::user_config().get_int(key, &fall_back);
}

bool option_bool_value(const char* key) {
  const bool fall_back = false;
  return quern::loom::user_config().get_bool(key, &fall_back);
}

// A null manager skips the load, yet load_language_properties has by then already told the
// application the file's path.
void load_property_file_into(quern::properties::PropertyManager* manager, const std::string& file) {
  if (manager) manager->load(file);
}

}  // namespace

// The percentage is stored as given, so its range is the caller's to keep.
int music_volume_option() { return option_int_value("options/@music_volume"); }
void set_music_volume_option(int percent) { quern::loom::user_config().set_int("options/@music_volume", percent); }
int sound_volume_option() { return option_int_value("options/@sound_volume"); }
void set_sound_volume_option(int percent) { quern::loom::user_config().set_int("options/@sound_volume", percent); }
bool full_screen_option() { return option_bool_value("options/@full_screen"); }
void set_full_screen_option(bool on) { quern::loom::user_config().set_bool("options/@full_screen", on); }
bool acceleration_option() { return option_bool_value("options/@acceleration"); }
void set_acceleration_option(bool on) { quern::loom::user_config().set_bool("options/@acceleration", on); }
bool custom_cursor_option() { return option_bool_value("options/@custom_cursor"); }
void set_custom_cursor_option(bool on) { quern::loom::user_config().set_bool("options/@custom_cursor", on); }
bool game_warnings_option() { return option_bool_value("options/@game_warnings"); }
void set_game_warnings_option(bool on) { quern::loom::user_config().set_bool("options/@game_warnings", on); }

// Without a screen system the mode is left alone, but the volumes and the cursor are still
// applied.
void apply_options(App& app) {
  quern::loom::set_music_volume(music_volume_option());
  quern::loom::set_sound_volume(sound_volume_option());
  if (quern::loom::ScreenSystem* screens = app.screen_system()) {
    // The option alone cannot turn acceleration on: with the option true and is_3d_accelerated()
    // false, the mode is set with false.
    const bool accelerated = screens->is_3d_accelerated() && acceleration_option();
    // The first argument means windowed, hence the negation: full screen on passes false.
    screens->set_screen_mode(!full_screen_option(), accelerated);
  }
  app.apply_custom_cursor_option();
}

void load_language_properties(quern::loom::App& app) {
  // A configured language of "en" gives "xml/properties_en.xml".
  const std::string language_file = std::string(xml_folder()) + "/properties_" + configured_language() + ".xml";
  app.set_language_property_file(language_file);
  load_property_file_into(quern::loom::lang_property_manager(), language_file);
  const std::string common_file = std::string(xml_folder()) + "/properties.xml";
  app.set_common_property_file(common_file);
  load_property_file_into(quern::loom::common_property_manager(), common_file);
}

}  // namespace quern::fern_hollow
