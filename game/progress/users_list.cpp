#include "game/progress/users_list.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "game/progress/profile_files.h"
#include "game/screens/paths.h"
#include "q/directory_iterator.h"
#include "q/file.h"
#include "q/guest_run.h"
#include "q/io/file_stream.h"
#include "q/log.h"
#include "game/progress/settings_marks.h"
#include "win32/debug.h"

namespace quern::fern_hollow {

namespace users_list_file {

std::string user_folder_path(const std::string& folder) { return profiles_folder() + "/" + folder; }

std::string user_dat_path(const std::string& folder) {
  const std::string path = user_folder_path(folder) + "/" + kUserRecordFile;
  const std::string& legacy = legacy_profiles_folder();
  // A guest run copies nothing into the player's folder.
  if (!profiles_folder().empty() && !legacy.empty() && !quern::guest_run()) {
    const std::string legacy_path = legacy + "/" + folder + "/" + kUserRecordFile;
    if (!quern::file_exists(path) && quern::file_exists(legacy_path))
      quern::copy_file(legacy_path.c_str(), path.c_str(), false);
  }
  return path;
}

}  // namespace users_list_file

struct UsersList::Impl {
  std::vector<std::pair<std::string, std::string>> records;
  std::set<std::string> names;
  int32_t next_id = 0;
  std::string last_user;
  // What the reading of a damaged list did, for the player; empty when the list was sound.
  std::vector<std::string> set_aside;
  std::vector<std::string> recovered;
  bool damaged = false;
  DamagedFile damaged_list;
  DamagedFile damaged_record;
  UnkeptFiles unkept;
  std::vector<std::string> failed_writes;
  // The farmers the player removed while the list could not be written, or whose folder could not
  // be deleted, each by the whole path of their folder (another installation's folder of the same
  // number is not theirs): neither the list as it was on the disk nor what is left of the folder
  // gives them back at the next start.
  SettingsMarks removed_marks{"RemovedFarmers"};

  void read_users() {
    const std::string& path = users_id_path();
    if (path.empty()) return;
    // The counter as stored: every folder below it was given while the list could be written.
    int32_t stored_next = 0;
    // No list yet is a first start, not damage.
    if (quern::file_exists(path) && !read_list(path, stored_next)) return;
    const std::vector<std::string> dropped = drop_removed();
    bool written = false;
    if (damaged) {
      damaged_list = keep(path);
      recover_folders(0);
      written = write_users();
    } else if (recover_folders(stored_next) || !dropped.empty()) {
      // A farmer made while the list could not be written has a folder past the stored counter:
      // they come back, as after damage.
      written = write_users();
    }
    // Written without them, and their folders gone: nothing is left to give them back.
    if (!written) return;
    for (const std::string& folder : dropped)
      if (!quern::file_exists(users_list_file::user_folder_path(folder))) mark_removed(folder, false);
  }

  // The records of the list; false when the file cannot be opened (it is left as it is).
  bool read_list(const std::string& path, int32_t& stored_next) {
    try {
      io::IFStream in(path.c_str(), kProfileReadMode, kProfileExceptions);
      if (!in.good()) return false;
      in.read_int32(&stored_next);
      // The game only counts up from 0: a negative number is damage, not a folder to make.
      if (!in.good() || stored_next < 0) throw std::runtime_error("users list: folder counter out of range");
      next_id = stored_next;
      const int32_t count = read_profile_count(in, false);
      records.clear();
      names.clear();
      bool skipped = false;
      for (int32_t i = 0; i < count; ++i) {
        std::string name, folder;
        in.read_string(name);
        in.read_string(folder);
        if (!in.good()) throw std::runtime_error("users list ends early");
        // A folder not in the game's own form could lead outside the profiles folder: the
        // record is left out, the other users stay.
        if (!is_user_folder_name(folder)) {
          quern::log_warning << "Users list " << path << ": user \"" << name
                             << "\" skipped, the folder name is not a folder number" << std::endl;
          skipped = true;
          set_aside.push_back(name);
          continue;
        }
        // Two users on one folder would load, save over and delete each other's games: the
        // later record is damage, the earlier keeps the folder.
        if (const auto* holder = find_folder(folder)) {
          quern::log_warning << "Users list " << path << ": user \"" << name << "\" skipped, the folder " << folder
                             << " is \"" << holder->first << "\"'s" << std::endl;
          skipped = true;
          set_aside.push_back(name);
          continue;
        }
        records.emplace_back(name, folder);
        names.insert(name);
      }
      // The next write drops the skipped records: the list as it was stays beside it.
      damaged = skipped;
    } catch (...) {
      damaged = true;
    }
    return true;
  }

  // Farmers the player removed whose records the list on the disk still held: they stay removed.
  // Their folders.
  std::vector<std::string> drop_removed() {
    std::vector<std::string> dropped;
    for (auto record = records.begin(); record != records.end();) {
      if (!removed(record->second)) {
        ++record;
        continue;
      }
      quern::log_warning << "Users list: \"" << record->first << "\" was removed, and stays removed" << std::endl;
      dropped.push_back(record->second);
      names.erase(record->first);
      record = records.erase(record);
    }
    return dropped;
  }

  bool removed(const std::string& folder) {
    return removed_marks.marked(users_list_file::user_folder_path(folder));
  }

  void mark_removed(const std::string& folder, bool removed) {
    const std::string path = users_list_file::user_folder_path(folder);
    if (!(removed ? removed_marks.mark(path) : removed_marks.forget(path)))
      quern::log_warning << "The removal of the farmer of folder " << folder << " could not be "
                         << (removed ? "marked" : "unmarked") << std::endl;
  }

  // A damaged file about to be replaced keeps its bytes in a copy, or stays where it is.
  DamagedFile keep(const std::string& path) {
    DamagedFile kept{path, keep_damaged_profile_file(path)};
    if (kept.copy.empty()) unkept.add(path);
    return kept;
  }

  // A damaged file that could not be kept is left alone: the player was told it stays as it is.
  bool held_back(const std::string& path) {
    if (!unkept.holds_back(path)) return false;
    OutputDebugStringA(("\nNot written over the unreadable " + path + "\n").c_str());
    return true;
  }

  // Every user folder from that number on that no record holds, that has a readable "user.dat" and
  // whose farmer was not removed, is a player whose record was lost: they come back, under a name of
  // their own (the record file keeps no name). Whether any came back.
  bool recover_folders(int64_t from) {
    const std::string& profiles = profiles_folder();
    if (profiles.empty()) return false;
    std::vector<int64_t> numbers;
    // A counter read from a damaged list may be behind the folders, the folders may be gone while
    // the counter still says which numbers were given: new folders go past both.
    int64_t highest = static_cast<int64_t>(next_id) - 1;
    for (const auto& record : records) highest = std::max<int64_t>(highest, std::stoll(record.second));
    quern::DirectoryIterator search((profiles + "/*.*").c_str(), quern::DirectoryIterator::kFolders);
    for (auto entry = search.begin(); entry != search.end(); ++entry) {
      const std::string folder = entry->name();
      if (!is_user_folder_name(folder)) continue;
      highest = std::max<int64_t>(highest, std::stoll(folder));
      // A link is nobody's folder: it leads out of the profiles folder.
      if (entry->data().dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      if (std::stoll(folder) < from || find_folder(folder) || removed(folder)) continue;
      numbers.push_back(std::stoll(folder));
    }
    std::sort(numbers.begin(), numbers.end());
    const size_t before = recovered.size();
    for (const int64_t number : numbers) {
      const std::string folder = std::to_string(number);
      if (!readable_user_record(folder)) continue;
      const std::string base = "Player " + std::to_string(number + 1);
      std::string name = base;
      for (int n = 2; names.count(name); ++n) name = base + " (" + std::to_string(n) + ")";
      records.emplace_back(name, folder);
      names.insert(name);
      recovered.push_back(name);
      quern::log_warning << "Users list: the player in folder " << folder << " is back as \"" << name << "\""
                         << std::endl;
    }
    const bool found = recovered.size() > before;
    // A sound list keeps its counter unless farmers came back past it.
    if (damaged || found) next_id = highest >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(highest + 1);
    return found;
  }

  static bool readable_user_record(const std::string& folder) {
    const std::string path = users_list_file::user_folder_path(folder) + "/" + kUserRecordFile;
    if (!quern::file_exists(path)) return false;
    try {
      io::IFStream in(path.c_str(), kProfileReadMode, kProfileExceptions);
      if (!in.good()) return false;
      User probe("", folder);
      probe.read(in);
      return in.good();
    } catch (...) {
      return false;
    }
  }

  // Whether the list is on the disk as it is here.
  bool write_users() {
    if (held_back(users_id_path())) return false;
    const bool written = write_profile_file(users_id_path(), [this](io::OStream& out) {
      const int32_t count = static_cast<int32_t>(records.size());
      out.write_int32(&next_id);
      out.write_int32(&count);
      for (const auto& record : records) {
        out.write_string(record.first);
        out.write_string(record.second);
      }
    });
    note_write(users_id_path(), written);
    return written;
  }

  // A write that failed is kept for the player to hear of (see take_failed_writes).
  void note_write(const std::string& path, bool written) {
    if (!written && std::find(failed_writes.begin(), failed_writes.end(), path) == failed_writes.end())
      failed_writes.push_back(path);
  }

  // A number the legacy profiles folder uses is not free either: the new player would be handed
  // that player's record and games by the one-time copies.
  bool folder_free(const std::string& folder) const {
    if (find_folder(folder) || quern::file_exists(users_list_file::user_folder_path(folder))) return false;
    const std::string& legacy = legacy_profiles_folder();
    return legacy.empty() || !quern::file_exists(legacy + "/" + folder);
  }

  // A folder number no record holds and no folder on disk uses: after a damaged list the stored
  // number may be behind, and a reused folder would mix two users' files. The counter stops at
  // the largest int32; from there the lowest free number is taken.
  std::string take_folder() {
    for (int32_t id = next_id; id >= 0 && id < INT32_MAX; ++id) {
      const std::string folder = std::to_string(id);
      next_id = id + 1;
      if (folder_free(folder)) return folder;
    }
    next_id = INT32_MAX;
    for (int32_t id = 0;; ++id) {
      const std::string folder = std::to_string(id);
      if (folder_free(folder)) return folder;
      if (id == INT32_MAX) throw std::runtime_error("users list: no folder number left");
    }
  }

  const std::pair<std::string, std::string>* find_folder(const std::string& folder) const {
    for (const auto& record : records)
      if (record.second == folder) return &record;
    return nullptr;
  }

  const std::pair<std::string, std::string>* find(const std::string& name) const {
    for (const auto& record : records)
      if (record.first == name) return &record;
    return nullptr;
  }
};

UsersList::UsersList() : impl_(std::make_unique<Impl>()) { impl_->read_users(); }

UsersList::~UsersList() = default;

std::set<std::string> UsersList::names() const { return impl_->names; }

std::shared_ptr<User> UsersList::create_user(const std::string& name) {
  auto user = std::make_shared<User>(name, impl_->take_folder());
  // A folder number given again (a counter behind after damage) is the new farmer's.
  impl_->mark_removed(user->folder(), false);
  impl_->records.emplace_back(name, user->folder());
  impl_->names.insert(name);
  impl_->write_users();
  return user;
}

std::shared_ptr<User> UsersList::load_user(const std::string& name) {
  const auto* record = impl_->find(name);
  if (!record) return nullptr;
  const std::string folder = record->second;
  std::string path;
  try {
    path = users_list_file::user_dat_path(folder);
    io::IFStream in(path.c_str(), kProfileReadMode, kProfileExceptions);
    if (!in.good()) return nullptr;
    auto user = std::make_shared<User>(name, folder);
    user->read(in);
    if (in.good()) return user;
  } catch (...) {
  }
  OutputDebugStringA(("\nRecreate User: " + name + "\n\n").c_str());
  // The folder holds the saved games: only the record file is made afresh. A missing record is
  // no damage.
  if (!path.empty() && quern::file_exists(path)) impl_->damaged_record = impl_->keep(path);
  auto user = std::make_shared<User>(name, folder);
  save_user(*user);
  return user;
}

std::string UsersList::remove_user(const std::string& name) {
  auto& records = impl_->records;
  auto found = std::find_if(records.begin(), records.end(), [&name](const auto& record) { return record.first == name; });
  std::string left;
  std::string folder;
  if (found != records.end()) {
    folder = found->second;
    if (is_user_folder_name(folder)) {
      const std::string path = users_list_file::user_folder_path(folder);
      // A folder never made (a farmer who never saved) is no failure.
      if (!quern::delete_directory_tree(path.c_str()) && quern::file_exists(path)) left = path;
    }
    *found = records.back();
    records.pop_back();
    impl_->names.erase(name);
  }
  const bool list_written = impl_->write_users();
  // The list on the disk still holding the farmer, or their folder still there, would give them
  // back at the next start.
  if ((!list_written || !left.empty()) && is_user_folder_name(folder)) impl_->mark_removed(folder, true);
  return left;
}

std::string UsersList::folder_of(const std::string& name) const {
  const auto* record = impl_->find(name);
  return record ? record->second : std::string();
}

void UsersList::save_list() { impl_->write_users(); }

void UsersList::save_user(const User& user) {
  std::string path;
  try {
    path = users_list_file::user_dat_path(user.folder());
  } catch (...) {
  }
  if (impl_->held_back(path)) return;
  impl_->note_write(path, write_profile_file(path, [&user](io::OStream& out) { user.write(out); }));
}

bool UsersList::damaged() const { return impl_->damaged; }
const std::vector<std::string>& UsersList::set_aside() const { return impl_->set_aside; }
const std::vector<std::string>& UsersList::recovered() const { return impl_->recovered; }
const UsersList::DamagedFile& UsersList::damaged_list() const { return impl_->damaged_list; }

UsersList::DamagedFile UsersList::take_damaged_record() {
  DamagedFile record;
  std::swap(record, impl_->damaged_record);
  return record;
}

std::vector<std::string> UsersList::take_failed_writes() {
  std::vector<std::string> paths;
  paths.swap(impl_->failed_writes);
  return paths;
}

std::string UsersList::last_user() {
  impl_->last_user.clear();
  try {
    io::IFStream in(last_logged_user_path().c_str(), kProfileReadMode, kProfileExceptions);
    if (in.good()) in.read_string(impl_->last_user);
  } catch (...) {
    impl_->last_user.clear();
  }
  return impl_->last_user;
}

void UsersList::set_last_user(const std::string& name) {
  impl_->last_user = name;
  write_profile_file(last_logged_user_path(), [&name](io::OStream& out) { out.write_string(name); });
}

}  // namespace quern::fern_hollow
