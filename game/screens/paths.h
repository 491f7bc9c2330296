#pragma once
// Where the game's things are: the data folder "xml", the per-location data files, and the
// player's profile folder with its files. Each path is built once on first use and kept (those
// marked "per call" are built every time); reset_game_paths forgets them for tests.
#include <string>

namespace quern::fern_hollow {

// The profiles folder's name and the names of the files the game keeps there.
constexpr const char* kProfilesFolder = "profiles";
constexpr const char* kUsersIdFile = "users.id";
constexpr const char* kLastLoggedUserFile = "last_logged_user.dat";
constexpr const char* kHighScoresExtension = ".hs";

const char* xml_folder();

// "path/@folder" of "xml/publisher.xml" and "language/@lang" of "xml/language_id.xml". An empty
// answer (file missing or key absent) is read again on the next call, so a file made later is
// still found; once non-empty the same string is kept for good.
const std::string& publisher_folder();
const std::string& configured_language();

// The publisher sub-folder of the player's data that the profile folder is built from.
const std::string& publisher_folder_name();
void set_publisher_folder(const std::string& name);

// The application-data folder, the publisher sub-folder, then "/profiles".
const std::string& profiles_folder();
// The application-data folder followed by "profiles": the older place, read for one-time copies.
const std::string& legacy_profiles_folder();

// Profile files. When the file is missing in the profiles folder but present in the legacy
// one, it is copied over first; the result is the new path either way.
const std::string& users_id_path();
const std::string& last_logged_user_path();
// Per call: the high-score table of a mode ("adventure" gives "<profiles>/adventure.hs").
std::string high_scores_path(const std::string& name);

// "xml/<language>/default_scores_<language>.xml".
const std::string& default_scores_path();
const std::string& items_file_path();
const std::string& skills_file_path();
// "xml/<language>/skin_<language>.xml".
const std::string& skin_file_path();
const char* play_list_file_path();
// Per call.
std::string saved_games_folder(const std::string& folder);
// Empty, with a log line, for a location name that is empty or holds "..", a slash, a backslash,
// a colon or a NUL: such a name, read from a quest file or a saved game, names no data file.
std::string location_file_path(const std::string& location);
std::string location_quests_file_path(const std::string& location);

// Forgets every kept path and the publisher and language readings; the publisher folder name
// stays.
void reset_game_paths();

}  // namespace quern::fern_hollow
