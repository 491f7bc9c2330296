#pragma once
// File actions on the user's patches folder that wait for the next start: installed archives are
// mapped while the program runs, so deleting or replacing one is recorded in
// "delayed_actions.bin" and carried out by the start-up step before any archive is mapped.
#include <cstdint>
#include <list>
#include <string>

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

namespace quern::loom::patches {

// The list's file in the user patches folder.
constexpr const char* kDelayedActionsFile = "delayed_actions.bin";

struct DelayedPatchAction {
  enum Kind : int32_t { kDelete = 0, kMove = 1 };

  std::string name;      // relative to the user patches folder
  std::string new_name;  // moves only
  int32_t kind = kDelete;  // other values are kept but do nothing
};

// In file order; a replacement is a deletion followed by a move onto the deleted name.
using DelayedPatchActions = std::list<DelayedPatchAction>;

// The user patches folder followed by "/delayed_actions.bin" (the doubled separator included).
std::string delayed_actions_path();

// Empties the list, then appends the records in file order. A failed read raises
// quern::io::Failure; what was read before it stays in the list.
void read_delayed_actions(quern::io::IStream& in, DelayedPatchActions& actions);
// One record: version 0, name, new name, kind.
void write_delayed_action(quern::io::OStream& out, const DelayedPatchAction& action);
// The count, then the records until the stream fails.
void write_delayed_actions(quern::io::OStream& out, const DelayedPatchActions& actions, uint32_t count);

// Reads the list file (a missing or broken one counts as empty), appends the actions in order and
// rewrites the whole file. A failure to write raises quern::io::Failure.
void schedule_delayed_actions(const DelayedPatchActions& added);

// The start-up step: carries out the recorded actions, then deletes the list file, whatever
// became of them. An action whose names could reach outside the patches folder is skipped.
void apply_delayed_actions();

// A plain file name: not empty, no separator, drive colon, "..", or NUL.
bool is_plain_patch_file_name(const std::string& name);

}  // namespace quern::loom::patches
