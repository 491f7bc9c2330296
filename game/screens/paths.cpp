#include "game/screens/paths.h"

#include "framework/shell/app_data_folder.h"
#include "q/file.h"
#include "q/guest_run.h"
#include "q/log.h"
#include "src/quern/loom/flat_xml.h"
#include "src/quern/loom/gui/skin_settings.h"

namespace quern::fern_hollow {

namespace {

struct GamePathsCache {
  std::string profiles, legacy_profiles, users_id, last_logged_user, default_scores, items, skills, skin;
  std::string publisher, language;
};

GamePathsCache& game_paths_cache() {
  static GamePathsCache cache;
  return cache;
}

std::string& publisher_folder_name_storage() {
  static std::string name;
  return name;
}

// The file keeps its name in the legacy profiles folder. Nothing is looked for until both
// folders are known.
void copy_from_legacy_profiles(const std::string& path, const std::string& name) {
  const std::string& legacy_folder = legacy_profiles_folder();
  // A guest run copies nothing into the player's folder.
  if (profiles_folder().empty() || legacy_folder.empty() || quern::guest_run()) return;
  const std::string legacy_path = legacy_folder + "/" + name;
  if (!quern::file_exists(path) && quern::file_exists(legacy_path))
    quern::copy_file(legacy_path.c_str(), path.c_str(), false);
}

// The application-data folder is empty until the application exists: a path built from it then
// would point into the current folder, so nothing is kept until it is known.
const std::string& profile_path_once(std::string& kept, const std::string& folder, const std::string& tail) {
  if (kept.empty() && !Loom::GetAppDataFolder().empty()) kept = folder + tail;
  return kept;
}

// An empty kept value is read again: a missing file may appear later.
const std::string& flat_xml_value_once(std::string& kept, const char* file, const char* key) {
  if (kept.empty()) {
    quern::loom::xml::FlatXml xml;
    if (xml.load(std::string(xml_folder()) + file)) kept = xml.get(key);
  }
  return kept;
}

std::string language_file_path(const char* stem) {
  const std::string& language = quern::loom::language_id();
  return std::string(xml_folder()) + "/" + language + "/" + stem + language + ".xml";
}

}  // namespace

const char* xml_folder() { return "xml"; }

const std::string& publisher_folder() {
  return flat_xml_value_once(game_paths_cache().publisher, "/publisher.xml", "path/@folder");
}

const std::string& configured_language() {
  return flat_xml_value_once(game_paths_cache().language, "/language_id.xml", "language/@lang");
}

const std::string& publisher_folder_name() { return publisher_folder_name_storage(); }
void set_publisher_folder(const std::string& name) { publisher_folder_name_storage() = name; }

const std::string& profiles_folder() {
  GamePathsCache& cache = game_paths_cache();
  return profile_path_once(cache.profiles, Loom::GetAppDataFolder(), publisher_folder_name() + "/" + kProfilesFolder);
}

const std::string& legacy_profiles_folder() {
  GamePathsCache& cache = game_paths_cache();
  return profile_path_once(cache.legacy_profiles, Loom::GetAppDataFolder(), kProfilesFolder);
}

const std::string& users_id_path() {
  GamePathsCache& cache = game_paths_cache();
  profile_path_once(cache.users_id, profiles_folder(), std::string("/") + kUsersIdFile);
  copy_from_legacy_profiles(cache.users_id, kUsersIdFile);
  return cache.users_id;
}

const std::string& last_logged_user_path() {
  GamePathsCache& cache = game_paths_cache();
  profile_path_once(cache.last_logged_user, profiles_folder(), std::string("/") + kLastLoggedUserFile);
  copy_from_legacy_profiles(cache.last_logged_user, kLastLoggedUserFile);
  return cache.last_logged_user;
}

std::string high_scores_path(const std::string& name) {
  const std::string path = profiles_folder() + "/" + name + kHighScoresExtension;
  copy_from_legacy_profiles(path, name + kHighScoresExtension);
  return path;
}

const std::string& default_scores_path() {
  std::string& kept = game_paths_cache().default_scores;
  if (kept.empty()) kept = language_file_path("default_scores_");
  return kept;
}

const std::string& skin_file_path() {
  std::string& kept = game_paths_cache().skin;
  if (kept.empty()) kept = language_file_path("skin_");
  return kept;
}

const char* play_list_file_path() { return "data/music/play_list.txt"; }

std::string saved_games_folder(const std::string& folder) { return folder + "/saved_games"; }

const std::string& items_file_path() {
  std::string& kept = game_paths_cache().items;
  if (kept.empty()) kept = std::string(xml_folder()) + "/locations/items.xml";
  return kept;
}

const std::string& skills_file_path() {
  std::string& kept = game_paths_cache().skills;
  if (kept.empty()) kept = std::string(xml_folder()) + "/locations/skills.xml";
  return kept;
}

namespace {

// Location names come from quest files and saved games: one that could lead out of the
// locations folder names no file.
bool plain_location_name(const std::string& location) {
  if (location.empty() || location.find("..") != std::string::npos) return false;
  for (char c : location)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

std::string location_data_path(const std::string& location, const char* tail) {
  // A farm about to be read from a saved game has no name yet.
  if (location.empty()) return std::string();
  if (!plain_location_name(location)) {
    quern::log_warning << "No data file for the location \"" << location << "\": not a plain name";
    return std::string();
  }
  return std::string(xml_folder()) + "/locations/" + location + tail;
}

}  // namespace

std::string location_file_path(const std::string& location) { return location_data_path(location, ".xml"); }

std::string location_quests_file_path(const std::string& location) {
  return location_data_path(location, "_quests.xml");
}

void reset_game_paths() { game_paths_cache() = GamePathsCache(); }

}  // namespace quern::fern_hollow
