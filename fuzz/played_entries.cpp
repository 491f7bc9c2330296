// Entries that use what they read the way the game goes on to: a saved game loaded and then
// played for part of a day on a farm, saved and loaded again; and the profile files read, used
// and written in their folder, with nothing outside that folder touched, no folder shared or
// wrongly deleted and no damaged file lost.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "framework/shell/app_data_folder.h"
#include "framework/shell/loom_app_base.h"
#include "fuzz/entries.h"
#include "fuzz/farm_entries.h"
#include "fuzz/progress_entries.h"
#include "game/farm/farm.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/high_scores.h"
#include "game/progress/profile_files.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/screens/paths.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace fuzz {

namespace fh = quern::fern_hollow;
namespace fs = std::filesystem;

namespace {

// Part of a day on the saved farm (else the first farm the game holds) with its bugs, helper
// and well; a game that holds no farm is only saved again.
void play_saved_game(fh::Game& game) {
  if (game.farms().empty()) return;
  if (!game.farms().count(game.location())) game.set_location(game.farms().begin()->first);
  boost::shared_ptr<fh::Farm> farm = game.enter_farm();
  if (!farm) return;
  for (int i = 0; i < 300; ++i) farm->update(0.05f);
}

}  // namespace

bool saved_game_played(const uint8_t* data, size_t size) {
  const FarmWorldScope world;
  bool clean = false;
  {
    fh::Game game;
    clean = read_progress_bytes(data, size, [&](quern::io::IStream& in) { game.load(in); });
    if (clean) {
      play_saved_game(game);
      const std::string again = progress_bytes_of([&](quern::io::OStream& out) { game.save(out); });
      fh::Game reloaded;
      // What the game wrote itself must load: a refused value here is a range too narrow.
      if (!read_progress_bytes(reinterpret_cast<const uint8_t*>(again.data()), again.size(),
                               [&](quern::io::IStream& in) { reloaded.load(in); }))
        std::abort();
    }
  }
  fh::CommonParam::reset_instance();
  return clean;
}

std::vector<std::string> saved_game_played_seeds() { return saved_game_seeds(); }

namespace {

// The data home of the profile entry: its application-data folder, with the profiles folder
// and a canary beside and above it. Empty when the process worked out its application-data
// folder elsewhere before (another entry's), so nothing outside the scratch folder is touched.
const std::string& profile_home() {
  static const std::string home = [] {
    const std::string folder = scratch_folder() + "/profile_home";
    fs::create_directories(folder);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    if (!Loom::CurrentApp) new Loom::LoomAppBase;
    Loom::SetAppDataSubFolder("\\Stonebrook\\FernHollow\\");
    fh::set_publisher_folder("Publisher");
    fh::reset_game_paths();
    std::string data = Loom::GetAppDataFolder();
    for (char& c : data)
      if (c == '\\') c = '/';
    return data.rfind(folder + "/", 0) == 0 ? folder : std::string();
  }();
  return home;
}

std::string slashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return fs::path(path).lexically_normal().string();
}

void write_bytes(const std::string& path, const char* bytes, size_t size) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes, static_cast<std::streamsize>(size));
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file under the folder with its bytes, and every folder (as "/").
std::map<std::string, std::string> files_under(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    const std::string path = slashes(it->path().string());
    files[path] = it->is_directory(ignored) ? "/" : read_bytes(path);
  }
  return files;
}

bool holds(const std::map<std::string, std::string>& files, const std::string& bytes) {
  for (const auto& file : files)
    if (file.second == bytes) return true;
  return false;
}

// What a profile file's input lies beside: nothing, an older copy of a damaged file under the
// first damaged name, a folder there, or every damaged name taken by older copies.
enum InTheWay { nothing, older_copy, folder_first, every_name };

// Puts what lies in the way of the file's copy and notes the bytes each older copy must keep.
void put_in_the_way(const std::string& file, int way, std::map<std::string, std::string>& kept) {
  const int taken = way == every_name ? fh::kDamagedNames : way == older_copy ? 1 : 0;
  for (int n = 1; n <= taken; ++n) kept[fh::damaged_name(file, n)] = "an older copy of " + file;
  if (way == folder_first) kept[fh::damaged_name(file, 1) + "/in_the_way"] = "in the way";
  for (const auto& copy : kept) write_bytes(copy.first, copy.second.data(), copy.second.size());
}

// The bytes read as the game reads the file: the stream header first (a file without one is read
// from its start); true when the read ended cleanly.
bool reads_as_file(const std::string& bytes, const std::function<void(quern::io::IStream&)>& read) {
  return read_progress_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                             [&](quern::io::IStream& in) {
                               in.read_header();
                               read(in);
                             });
}

// The list read as the game's reader reads it: sound when it ends cleanly and every record has
// a folder of its own in the game's form.
bool sound_users_list(const std::string& bytes) {
  return reads_as_file(bytes, [](quern::io::IStream& in) {
    int32_t next = 0;
    in.read_int32(&next);
    if (next < 0) throw std::runtime_error("negative counter");
    std::set<std::string> folders;
    for (int32_t count = fh::read_profile_count(in, false); count > 0; --count) {
      std::string name, folder;
      in.read_string(name);
      in.read_string(folder);
      if (!fh::is_user_folder_name(folder) || !folders.insert(folder).second) throw std::runtime_error("record");
    }
  });
}

// Each loaded player's folder: two on one folder would load, save over and delete each other's
// games.
std::map<std::string, std::string> folders_of(fh::UsersList& list) {
  std::map<std::string, std::string> folders;
  std::set<std::string> taken;
  for (const std::string& name : list.names()) {
    std::shared_ptr<fh::User> user = list.load_user(name);
    if (!user) continue;
    if (!taken.insert(user->folder()).second) std::abort();
    folders[name] = user->folder();
  }
  return folders;
}

// A removal deletes the player's folder and writes the list; nothing else in the profiles
// folder may change.
void remove_player(fh::UsersList& list, const std::string& profiles, const std::string& name,
                   const std::string& folder) {
  const std::string own = profiles + "/" + folder;
  const std::string list_file = slashes(fh::users_id_path());
  const auto others = [&] {
    std::map<std::string, std::string> files = files_under(profiles);
    for (auto it = files.begin(); it != files.end();)
      it = (it->first == list_file || it->first == own || it->first.rfind(own + "/", 0) == 0 ||
            it->first.rfind(own + ".removed", 0) == 0)
               ? files.erase(it)
               : ++it;
    return files;
  };
  const std::map<std::string, std::string> before = others();
  list.remove_user(name);
  if (others() != before) std::abort();
}

}  // namespace

// Bytes 0-5: three little-endian words, for "users.id", for the "user.dat" put into the folders
// 0 and 1, and for "last_logged_user.dat". The low 13 bits of each are the file's length (cut to
// what is there); the top two bits say what lies in the way of a copy of "users.id", of the
// folder 0's "user.dat" and of the high-score table (see InTheWay); bit 13 of the first makes
// "users.id" a folder. Then those files and, with the rest, the adventure mode's high-score
// table. The players are loaded, changed, saved, made and removed as the user screens do. Then:
// nothing outside the profiles folder changed; no two players of a list share a folder; a
// removal changed nothing but the removed player's folder and the list; and the bytes of every
// file the game could not read lie somewhere in the profiles folder (those of "user.dat" in its
// own folder), with every older copy as it was.
bool profile_folder(const uint8_t* data, size_t size) {
  const std::string& home = profile_home();
  if (home.empty() || size < 6) return false;
  const std::string profiles = slashes(fh::profiles_folder());
  std::error_code ignored;
  fs::remove_all(home + "/Stonebrook", ignored);
  const std::string above = home + "/Stonebrook/FernHollow/canary";
  const std::string beside = slashes(fs::path(profiles).parent_path().string() + "/canary");
  write_bytes(above, "above", 5);
  write_bytes(beside, "beside", 6);
  fs::create_directories(profiles);

  const char* bytes = reinterpret_cast<const char*>(data) + 6;
  size_t left = size - 6;
  const auto word = [&](size_t at) { return static_cast<size_t>(data[at] | (data[at + 1] << 8)); };
  const auto take = [&](size_t at, const std::string& path) {
    const size_t wanted = word(at) & 0x1FFF;
    const size_t length = wanted < left ? wanted : left;
    write_bytes(path, bytes, length);
    const std::string taken(bytes, length);
    bytes += length;
    left -= length;
    return taken;
  };
  const bool list_is_folder = (word(0) & 0x2000) != 0;
  const std::string users_id = take(0, profiles + "/users.id");
  if (list_is_folder) {
    fs::remove(profiles + "/users.id");
    write_bytes(profiles + "/users.id/inside", users_id.data(), users_id.size());
  }
  const std::string user_dat = take(2, profiles + "/0/user.dat");
  write_bytes(profiles + "/1/user.dat", user_dat.data(), user_dat.size());
  take(4, profiles + "/last_logged_user.dat");
  const std::string scores(bytes, left);
  write_bytes(profiles + "/adventure.hs", bytes, left);
  std::map<std::string, std::string> kept;
  put_in_the_way(profiles + "/users.id", static_cast<int>(word(0) >> 14), kept);
  put_in_the_way(profiles + "/0/user.dat", static_cast<int>(word(2) >> 14), kept);
  put_in_the_way(profiles + "/adventure.hs", static_cast<int>(word(4) >> 14), kept);

  bool any = false;
  {
    fh::UsersList list;
    std::map<std::string, std::string> folders = folders_of(list);
    any = !folders.empty();
    for (const auto& player : folders) {
      if (std::shared_ptr<fh::User> user = list.load_user(player.first)) {
        user->set_flag("fuzzed");
        list.save_user(*user);
      }
    }
    const std::string last_user = list.last_user();
    if (std::shared_ptr<fh::User> user = list.load_user(last_user)) list.save_user(*user);
    list.set_last_user(last_user);
    std::shared_ptr<fh::User> made = list.create_user("fuzz");
    list.save_user(*made);
    for (const auto& player : folders)
      if (player.second == made->folder()) std::abort();
    {
      fh::HighScores table;
      table.load("adventure");
      table.insert(fh::HighScores::Entry("fuzz", 3, 10));
    }

    // A file the game could not read: its bytes are still there. (The last player's name is not
    // among them: the next log-in writes it anew, and it holds nothing of a player's.)
    const std::map<std::string, std::string> files = files_under(profiles);
    for (const auto& copy : kept)
      if (read_bytes(copy.first) != copy.second) std::abort();
    if (!list_is_folder && !users_id.empty() && (list.damaged() || !sound_users_list(users_id)) &&
        !holds(files, users_id))
      std::abort();
    fh::User probe("", "0");
    if (!user_dat.empty() && !reads_as_file(user_dat, [&](quern::io::IStream& in) { probe.read(in); })) {
      for (const char* folder : {"0", "1"})
        if (!holds(files_under(profiles + "/" + folder), user_dat)) std::abort();
    }
    fh::HighScores table;
    if (!scores.empty() && !reads_as_file(scores, [&](quern::io::IStream& in) { table.read(in); }) &&
        !holds(files, scores))
      std::abort();

    if (!folders.empty()) remove_player(list, profiles, folders.begin()->first, folders.begin()->second);
    remove_player(list, profiles, "fuzz", made->folder());
    fh::UsersList again;
    folders_of(again);
  }

  // Only the profiles folder changed: the canaries keep their bytes, and nothing new lies
  // anywhere else under the data home.
  if (read_bytes(above) != "above" || read_bytes(beside) != "beside") std::abort();
  for (auto it = fs::recursive_directory_iterator(home, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    const std::string path = slashes(it->path().string());
    if (path == profiles) {
      it.disable_recursion_pending();
      continue;
    }
    if (path == above || path == beside) continue;
    // The folders that lead to the profiles folder.
    if (it->is_directory() && profiles.rfind(path + "/", 0) == 0) continue;
    std::abort();
  }
  return any;
}

std::vector<std::string> profile_folder_seeds() {
  const std::string& home = profile_home();
  if (home.empty()) return {};
  std::error_code ignored;
  fs::remove_all(home + "/Stonebrook", ignored);
  const std::string profiles = slashes(fh::profiles_folder());
  {
    fh::UsersList list;
    std::shared_ptr<fh::User> ann = list.create_user("ann");
    ann->set_flag("first_flower");
    list.save_user(*ann);
    list.save_user(*list.create_user("bo"));
    list.set_last_user("ann");
    fh::HighScores table;
    table.load("adventure");
    table.insert(fh::HighScores::Entry("ann", 12, 1500));
  }
  const std::string users_id = read_bytes(profiles + "/users.id");
  const std::string user_dat = read_bytes(profiles + "/0/user.dat");
  const std::string last = read_bytes(profiles + "/last_logged_user.dat");
  const std::string scores = read_bytes(profiles + "/adventure.hs");
  fs::remove_all(home + "/Stonebrook", ignored);
  // The files as written; then damaged ones (cut in half), with what may lie in the way of
  // their copies; a list that is a folder; and two players on one folder.
  const auto seed = [&](const std::string& list, const std::string& record, const std::string& table,
                        int list_way, int record_way, int table_way, bool list_folder) {
    const std::string parts[] = {list, record, last};
    const int ways[] = {list_way, record_way, table_way};
    std::string bytes;
    for (int i = 0; i < 3; ++i) {
      const size_t word = parts[i].size() | static_cast<size_t>(ways[i]) << 14 | (i == 0 && list_folder ? 0x2000 : 0);
      bytes.push_back(static_cast<char>(word & 0xFF));
      bytes.push_back(static_cast<char>(word >> 8));
    }
    for (const std::string& part : parts) bytes += part;
    return bytes + table;
  };
  const auto half = [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); };
  std::string shared = users_id;
  const std::string folder_one("\x01\0\0\0" "1", 5);
  shared.replace(shared.rfind(folder_one), folder_one.size(), std::string("\x01\0\0\0" "0", 5));
  return {seed(users_id, user_dat, scores, nothing, nothing, nothing, false),
          seed(half(users_id), user_dat, scores, older_copy, nothing, nothing, false),
          seed(half(users_id), user_dat, scores, folder_first, nothing, nothing, false),
          seed(half(users_id), user_dat, scores, every_name, nothing, nothing, false),
          seed(half(users_id), user_dat, scores, nothing, nothing, nothing, true),
          seed(users_id, half(user_dat), half(scores), nothing, older_copy, older_copy, false),
          seed(users_id, half(user_dat), half(scores), nothing, every_name, folder_first, false),
          seed(shared, user_dat, scores, nothing, nothing, nothing, false)};
}

}  // namespace fuzz
