#pragma once
// The local players of the installation: one record (name, folder) per user in "users.id", the
// number new folders are named after, and the name of the user who played last. Every user's
// files lie in a folder of their own under the profiles folder.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/progress/profile_files.h"
#include "game/progress/user.h"

namespace quern::fern_hollow {

// A user's record in the user's folder.
constexpr const char* kUserRecordFile = "user.dat";

class UsersList {
 public:
  // A damaged file the list met: where it lay, and the copy of its bytes under the first free
  // damaged name ("users.id.damaged", ".damaged.2" ...). No copy (a folder in the file's place,
  // every name taken) leaves the file as it is, and it is not written over while it lies there.
  using DamagedFile = DamagedProfileFile;

  // Reads "users.id"; a missing or damaged file leaves what could be read (or nothing). A
  // damaged list (unreadable, or a record in a foreign form or on a folder an earlier record
  // holds) keeps its bytes (see damaged_list). Damaged or sound, every user folder no record holds
  // that holds a "user.dat" or a saved game comes back as a player named after its number
  // ("Player 3"): a farmer made while the list could not be written, or whose record the list lost.
  // New folders then go past both the counter read and every folder there is.
  // A removed farmer's folder waits under its removal name (see remove_user) until the list on the
  // disk is without them: a record on such a folder is dropped, unless the record's own folder
  // holds their files (the removal is then a leftover, and goes), and the number is given to
  // nobody while anything stands under that name.
  UsersList();
  ~UsersList();
  UsersList(const UsersList&) = delete;
  UsersList& operator=(const UsersList&) = delete;

  std::set<std::string> names() const;

  // A new user with the next free folder number and no flags; "users.id" is written. The folder
  // and "user.dat" appear with the first save_user. Names are not checked for uniqueness.
  std::shared_ptr<User> create_user(const std::string& name);
  // Null when no record has the name. A missing or damaged "user.dat" is replaced by a fresh one
  // without flags in the same folder (a damaged one is kept first, see DamagedFile); the user
  // keeps the record and the saved games.
  std::shared_ptr<User> load_user(const std::string& name);
  // What a removal did.
  struct Removal {
    // False when the farmer's folder could not be moved aside: the farmer stays, with all of it.
    bool removed = true;
    // Not removed because a file of the player's stands under the folder's removal name.
    bool in_the_way = false;
    // False when neither the list on the disk nor a removal folder keeps the removal: the farmer
    // is back at the next start.
    bool kept = true;
    // The folder that could not be moved aside (or the file in its way), or what is left of it
    // that could not be deleted.
    std::string folder;
  };
  // Moves the user's folder aside to its removal name ("<number>.removed", spelt exactly so; a
  // link as the link), writes "users.id" without the record (also when no record had the name)
  // and then deletes the folder with everything in it, a link as the link. The last record takes
  // the removed one's place. When the list cannot be written, the folder is emptied (a link stays
  // the link) and kept under the removal name: at the next start it keeps the record out. Only
  // what the game moved or made there is deleted; a removal that did not happen writes the list
  // only when it lacked something already.
  Removal remove_user(const std::string& name);
  // The folder of the record with the name; empty when none has it.
  std::string folder_of(const std::string& name) const;
  void save_user(const User& user);
  // Writes "users.id" again (after a write of it failed).
  void save_list();

  // What reading found: whether the list was damaged, the names of the records set aside and
  // of the players brought back from their folders.
  bool damaged() const;
  const std::vector<std::string>& set_aside() const;
  const std::vector<std::string>& recovered() const;
  // The names of the records the list on the disk still held for farmers the player had removed.
  const std::vector<std::string>& dropped_as_removed() const;
  const DamagedFile& damaged_list() const;
  // The user record the last load_user found damaged; the call forgets it, so it is told once.
  DamagedFile take_damaged_record();
  // The paths of the list and the user records that could not be written since the last call,
  // each once, in the order they failed; the call forgets them, so a failure is told once.
  std::vector<std::string> take_failed_writes();

  // Read from "last_logged_user.dat" on every call; empty when missing.
  std::string last_user();
  void set_last_user(const std::string& name);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quern::fern_hollow
