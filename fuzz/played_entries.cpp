// Entries that use what they read the way the game goes on to: a saved game loaded and then
// played for part of a day on a farm, saved and loaded again; and the profile files read, used
// and written in their folder, with nothing outside that folder touched.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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

}  // namespace

// Bytes 0-5: the lengths (two bytes each, little-endian, cut to what is there) of "users.id",
// of the "user.dat" put into the folders 0 and 1, and of "last_logged_user.dat"; then those
// files and, with the rest, the adventure mode's high-score table. The players are loaded,
// changed, saved, made and removed as the user screens do; nothing outside the profiles folder
// may change.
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
  const auto take = [&](size_t at, const std::string& path) {
    const size_t wanted = data[at] | (data[at + 1] << 8);
    const size_t length = wanted < left ? wanted : left;
    write_bytes(path, bytes, length);
    return std::string(bytes, length);
  };
  const std::string users_id = take(0, profiles + "/users.id");
  bytes += users_id.size();
  left -= users_id.size();
  const std::string user_dat = take(2, profiles + "/0/user.dat");
  write_bytes(profiles + "/1/user.dat", user_dat.data(), user_dat.size());
  bytes += user_dat.size();
  left -= user_dat.size();
  const std::string last = take(4, profiles + "/last_logged_user.dat");
  bytes += last.size();
  left -= last.size();
  write_bytes(profiles + "/adventure.hs", bytes, left);

  bool any = false;
  {
    fh::UsersList list;
    const std::set<std::string> names = list.names();
    any = !names.empty();
    for (const std::string& name : names) {
      if (std::shared_ptr<fh::User> user = list.load_user(name)) {
        user->set_flag("fuzzed");
        list.save_user(*user);
      }
    }
    const std::string last_user = list.last_user();
    if (std::shared_ptr<fh::User> user = list.load_user(last_user)) list.save_user(*user);
    list.set_last_user(last_user);
    std::shared_ptr<fh::User> made = list.create_user("fuzz");
    list.save_user(*made);
    if (!names.empty()) list.remove_user(*names.begin());
    list.remove_user("fuzz");
    const fh::UsersList again;
    (void)again.names();
  }
  {
    fh::HighScores table;
    table.load("adventure");
    table.insert(fh::HighScores::Entry("fuzz", 3, 10));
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
  const std::string parts[] = {read_bytes(profiles + "/users.id"), read_bytes(profiles + "/0/user.dat"),
                               read_bytes(profiles + "/last_logged_user.dat")};
  std::string seed;
  for (const std::string& part : parts) {
    seed.push_back(static_cast<char>(part.size() & 0xFF));
    seed.push_back(static_cast<char>(part.size() >> 8));
  }
  for (const std::string& part : parts) seed += part;
  seed += read_bytes(profiles + "/adventure.hs");
  fs::remove_all(home + "/Stonebrook", ignored);
  return {seed};
}

}  // namespace fuzz
