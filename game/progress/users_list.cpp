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
#include "platform/fs.h"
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

// A removed farmer's folder, until the list on the disk is without them: a name no farmer's
// folder has, beside the list it speaks for, so nothing elsewhere can outlive or miss it.
constexpr char kRemovedSuffix[] = ".removed";

std::string removal_path(const std::string& folder) { return user_folder_path(folder) + kRemovedSuffix; }

// The folder number a removal folder's name stands for; empty for any other name.
std::string removed_folder_of(const std::string& name) {
  const size_t suffix = sizeof kRemovedSuffix - 1;
  if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kRemovedSuffix) != 0) return std::string();
  const std::string folder = name.substr(0, name.size() - suffix);
  return is_user_folder_name(folder) ? folder : std::string();
}

// What the game itself leaves under a removal name, spelt exactly so: the farmer's folder moved
// aside (a link as the link) or a folder made there. Only that is the game's to delete; anything
// else there, or the name in another spelling, is the player's and stays as it is.
bool is_removal(const std::string& folder) {
  const platform::fs::Entry entry = platform::fs::exact_entry(removal_path(folder));
  return entry == platform::fs::Entry::folder || entry == platform::fs::Entry::link;
}

// A farmer's files: their record (readable or not) or a saved game, found as every file of the
// game is, ignoring case.
bool holds_farmer_files(const std::string& folder) {
  for (const char* name : {kUserRecordFile, "*.game"}) {
    quern::DirectoryIterator found((user_folder_path(folder) + "/" + name).c_str(), quern::DirectoryIterator::kFiles);
    if (found.begin() != found.end()) return true;
  }
  return false;
}

}  // namespace users_list_file

using users_list_file::holds_farmer_files;
using users_list_file::is_removal;
using users_list_file::removal_path;
using users_list_file::user_folder_path;

struct UsersList::Impl {
  std::vector<std::pair<std::string, std::string>> records;
  std::set<std::string> names;
  int32_t next_id = 0;
  std::string last_user;
  // What the reading of a damaged list did, for the player; empty when the list was sound.
  std::vector<std::string> set_aside;
  std::vector<std::string> recovered;
  std::vector<std::string> dropped;
  // The folders that a record set aside shared with an earlier one.
  std::set<std::string> shared;
  bool damaged = false;
  DamagedFile damaged_list;
  DamagedFile damaged_record;
  UnkeptFiles unkept;
  std::vector<std::string> failed_writes;
  // The folder numbers whose removal folder is on the disk: given to nobody while it is there.
  std::set<std::string> removals;
  // The folders of the records the list on the disk holds, as last read or written.
  std::set<std::string> on_disk;
  // Whether the list on the disk lacks what is here: its last write failed.
  bool behind = false;
  // Earlier versions marked a removal in the settings, by the whole path of the folder; read, and
  // taken away once the list on the disk is without the farmer and their folder is gone.
  SettingsMarks old_removals{"RemovedFarmers"};
  std::set<std::string> old_removals_met;

  // The profiles folder's user folders (links apart) and removal folders, and the highest number
  // any of them has.
  struct Folders {
    std::vector<int64_t> numbers;
    int64_t highest = -1;
  };
  enum class Moved { yes, no, in_the_way };

  void read_users() {
    const std::string& path = users_id_path();
    if (path.empty()) return;
    // No list yet is a first start, not damage.
    if (quern::file_exists(path) && !read_list(path)) return;
    const Folders folders = look_at_folders();
    drop_removed();
    if (damaged) damaged_list = keep(path);
    const bool found = recover_folders(folders);
    if (damaged || found || !dropped.empty()) {
      write_users();
    } else {
      // The list on the disk is without the removed farmers already.
      let_removals_go();
    }
  }

  // The records of the list; false when the file cannot be opened (it is left as it is).
  bool read_list(const std::string& path) {
    try {
      io::IFStream in(path.c_str(), kProfileReadMode, kProfileExceptions);
      if (!in.good()) return false;
      int32_t stored_next = 0;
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
          shared.insert(folder);
          continue;
        }
        records.emplace_back(name, folder);
        names.insert(name);
        on_disk.insert(folder);
      }
      // The next write drops the skipped records: the list as it was stays beside it.
      damaged = skipped;
    } catch (...) {
      damaged = true;
    }
    return true;
  }

  Folders look_at_folders() {
    Folders folders;
    const std::string& profiles = profiles_folder();
    if (profiles.empty()) return folders;
    // A counter read from a damaged list may be behind the folders, the folders may be gone while
    // the counter still says which numbers were given: new folders go past both.
    folders.highest = static_cast<int64_t>(next_id) - 1;
    for (const auto& record : records) folders.highest = std::max<int64_t>(folders.highest, std::stoll(record.second));
    // Files too: a removal may be a link that leads nowhere now.
    quern::DirectoryIterator search((profiles + "/*.*").c_str(),
                                    quern::DirectoryIterator::kFolders | quern::DirectoryIterator::kFiles);
    for (auto entry = search.begin(); entry != search.end(); ++entry) {
      const std::string name = entry->name();
      const std::string removed = users_list_file::removed_folder_of(name);
      if (!removed.empty()) {
        if (!is_removal(removed)) continue;
        removals.insert(removed);
        folders.highest = std::max<int64_t>(folders.highest, std::stoll(removed));
        continue;
      }
      if (!is_user_folder_name(name) || !(entry->data().dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      folders.highest = std::max<int64_t>(folders.highest, std::stoll(name));
      // A link is nobody's folder: it leads out of the profiles folder.
      if (entry->data().dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      folders.numbers.push_back(std::stoll(name));
    }
    std::sort(folders.numbers.begin(), folders.numbers.end());
    return folders;
  }

  // Records the list on the disk still held for farmers the player removed: they stay removed. One
  // whose own folder holds their files was not: the game's removal moves the folder away, so a
  // removal beside it is a leftover, and the folder a copy put back.
  void drop_removed() {
    for (auto record = records.begin(); record != records.end();) {
      // Of two records on one folder, which farmer its removal was for cannot be told: the record
      // kept may be the damaged one, whose farm is found again elsewhere.
      if (shared.count(record->second) || !removed(record->second, true)) {
        ++record;
        continue;
      }
      quern::log_warning << "Users list: \"" << record->first << "\" was removed, and stays removed" << std::endl;
      dropped.push_back(record->first);
      names.erase(record->first);
      record = records.erase(record);
    }
  }

  // Whether the farmer of the folder was removed. A removal, or an earlier version's mark, is not
  // a listed farmer's once their folder holds their files (for a mark: the number was given again).
  bool removed(const std::string& folder, bool listed) {
    if (!removals.count(folder)) {
      const std::string path = user_folder_path(folder);
      if (!old_removals.marked(path)) return false;
      old_removals_met.insert(folder);
    }
    return !listed || !holds_farmer_files(folder);
  }

  // The list on the disk is without every removed farmer: their removal folders, and the marks of
  // those whose folder is gone, have done their work.
  void let_removals_go() {
    if (quern::guest_run()) return;
    for (auto folder = removals.begin(); folder != removals.end();) {
      const std::string path = removal_path(*folder);
      if (!is_removal(*folder) || platform::fs::remove_exact(path)) {
        folder = removals.erase(folder);
      } else {
        quern::log_warning << "What is left of the removed farmer's folder " << path << " could not be deleted"
                           << std::endl;
        ++folder;
      }
    }
    for (auto folder = old_removals_met.begin(); folder != old_removals_met.end();) {
      const std::string path = user_folder_path(*folder);
      // What is left of a folder that could not be deleted stays passed over.
      if (!find_folder(*folder) && quern::file_exists(path)) {
        ++folder;
        continue;
      }
      if (!old_removals.forget(path))
        quern::log_warning << "The mark of the removal of folder " << path << " could not be taken away" << std::endl;
      folder = old_removals_met.erase(folder);
    }
  }

  // The farmer's folder under its removal name, which needs no room on the disk and works where a
  // file in the folder could not be deleted: from then on the folder is nobody's, whatever else
  // fails. A link is moved as the link. A farmer who never saved has no folder to move (nor has a
  // file of the player's under the folder's name: it stays).
  Moved move_aside(const std::string& folder) {
    const std::string path = user_folder_path(folder);
    const std::string aside = removal_path(folder);
    const platform::fs::Entry entry = platform::fs::exact_entry(path);
    removals.insert(folder);
    if (entry != platform::fs::Entry::folder && entry != platform::fs::Entry::link) return Moved::yes;
    // The game's own under the removal name is the rest of an earlier removal of the folder.
    if (is_removal(folder)) platform::fs::remove_exact(aside);
    if (platform::fs::rename_exact(path, aside)) return Moved::yes;
    removals.erase(folder);
    if (platform::fs::exact_entry(aside) == platform::fs::Entry::other) {
      quern::log_warning << "The folder " << path << " of the farmer to remove could not be moved aside: " << aside
                         << " is in the way" << std::endl;
      return Moved::in_the_way;
    }
    quern::log_warning << "The folder " << path << " of the farmer to remove could not be moved aside" << std::endl;
    return Moved::no;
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

  // Every user folder that no record holds, that holds a farmer's files and whose farmer was not
  // removed, is a player whose record was lost: they come back, under a name of their own (the
  // record file keeps no name); a record missing or damaged is made afresh when they are loaded.
  // Whether any came back.
  bool recover_folders(const Folders& folders) {
    const size_t before = recovered.size();
    for (const int64_t number : folders.numbers) {
      const std::string folder = std::to_string(number);
      if (find_folder(folder) || !holds_farmer_files(folder) || removed(folder, false)) continue;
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
    // A sound list keeps its counter unless farmers came back.
    if (damaged || found)
      next_id = std::max<int64_t>(next_id, folders.highest >= INT32_MAX ? INT32_MAX : folders.highest + 1);
    return found;
  }

  // Whether the list is on the disk as it is here.
  bool write_users() {
    behind = true;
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
    if (!written) return false;
    behind = false;
    on_disk.clear();
    for (const auto& record : records) on_disk.insert(record.second);
    let_removals_go();
    return true;
  }

  // A write that failed is kept for the player to hear of (see take_failed_writes).
  void note_write(const std::string& path, bool written) {
    if (!written && std::find(failed_writes.begin(), failed_writes.end(), path) == failed_writes.end())
      failed_writes.push_back(path);
  }

  // A number the legacy profiles folder uses is not free either: the new player would be handed
  // that player's record and games by the one-time copies. Nor is a removed farmer's, while their
  // removal is still kept: it would drop the new farmer at the next start.
  bool folder_free(const std::string& folder) {
    // Anything under the removal name, the game's or not, would stop that farmer's removal.
    if (find_folder(folder) || quern::file_exists(user_folder_path(folder)) ||
        platform::fs::exact_entry(removal_path(folder)) != platform::fs::Entry::none)
      return false;
    const std::string& legacy = legacy_profiles_folder();
    if (!legacy.empty() && quern::file_exists(legacy + "/" + folder)) return false;
    const std::string path = user_folder_path(folder);
    return !old_removals.marked(path) || old_removals.forget(path);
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

UsersList::Removal UsersList::remove_user(const std::string& name) {
  Impl& impl = *impl_;
  auto& records = impl.records;
  auto found = std::find_if(records.begin(), records.end(), [&name](const auto& record) { return record.first == name; });
  Removal removal;
  std::string folder;
  if (found != records.end()) {
    folder = found->second;
    // A guest run leaves the player's files as they are; a record holds only a folder number.
    const Impl::Moved moved =
        quern::guest_run() || !is_user_folder_name(folder) ? Impl::Moved::yes : impl.move_aside(folder);
    if (moved != Impl::Moved::yes) {
      removal.removed = false;
      removal.in_the_way = moved == Impl::Moved::in_the_way;
      removal.folder = moved == Impl::Moved::in_the_way ? removal_path(folder) : user_folder_path(folder);
      // Nothing changed: only what the list on the disk lacked already is written.
      if (impl.behind) impl.write_users();
      return removal;
    }
    *found = records.back();
    records.pop_back();
    impl.names.erase(name);
  }
  // Written, the list lets the removal folder go with everything in it.
  const bool written = impl.write_users();
  if (!is_user_folder_name(folder) || quern::guest_run()) return removal;
  const std::string aside = removal_path(folder);
  if (written) {
    if (is_removal(folder)) removal.folder = aside;
    return removal;
  }
  // The list on the disk may still hold the farmer: the folder stays under its removal name,
  // emptied, to keep them out at the next start. A folder kept as a link stays the link, which
  // keeps them out as well: what it leads to is not the game's to empty. A farmer who never saved
  // had none: one is made, unless the list on the disk never held them either.
  const platform::fs::Entry entry = platform::fs::exact_entry(aside);
  if (entry == platform::fs::Entry::folder) {
    if (!platform::fs::remove_exact(aside, true)) removal.folder = aside;
  } else if (entry != platform::fs::Entry::link && impl.on_disk.count(folder) &&
             !platform::fs::make_exact_folder(aside)) {
    quern::log_warning << "Neither the users list nor " << aside << " could be written: the removal is not kept"
                       << std::endl;
    impl.removals.erase(folder);
    removal.kept = false;
  }
  return removal;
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
const std::vector<std::string>& UsersList::dropped_as_removed() const { return impl_->dropped; }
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
