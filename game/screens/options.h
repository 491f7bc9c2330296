#pragma once
// The player's options, kept in the user configuration and read and written there on every call.
// The values are registered with their defaults at start-up, so the fall-backs here (false, 0)
// only answer before that. Setters store without saving: the user configuration is written when
// the application object goes.
namespace quern::loom {
class App;
}

namespace quern::fern_hollow {

class App;

int music_volume_option();
void set_music_volume_option(int percent);
int sound_volume_option();
void set_sound_volume_option(int percent);
bool full_screen_option();
void set_full_screen_option(bool on);
bool acceleration_option();
void set_acceleration_option(bool on);
bool custom_cursor_option();
void set_custom_cursor_option(bool on);
bool game_warnings_option();
void set_game_warnings_option(bool on);

// The volumes, the screen mode (switched only when it differs from the current one), then the
// custom cursor of the game's application object.
void apply_options(App& app);

// "xml/properties_<configured language>.xml" as the language property file and "xml/properties.xml"
// as the common one, each loaded into its property manager when that exists.
void load_language_properties(quern::loom::App& app);

}  // namespace quern::fern_hollow
