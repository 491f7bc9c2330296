#include "online/delayed_patch_actions.h"

#include "online/patch_mounting.h"
#include "q/file.h"
#include "q/guest_run.h"
#include "q/io/file_stream.h"
#include "q/log.h"
#include "src/quern/loom/paths.h"

namespace quern::loom::patches {

namespace delayed_patch_actions_detail {

constexpr uint32_t kEscapedCount = 0xFFFFFFFEu;
// Read and binary; write, truncate (the stream adds binary); bad, fail and skipped throw.
constexpr int kReadMode = 1;
constexpr int kWriteMode = 18;
constexpr int kFailureMask = 13;

quern::LogChannel& delayed_log() {
  static quern::LogChannel* channel = new quern::LogChannel("quern.patches", 2, 0);
  return *channel;
}

// Raises the stream's failure when a read fell short, whatever its mask says.
void check_read(quern::io::IStream& in) {
  if (!in.good()) in.throw_failure_();
}

// The list in the file, or an empty list when the file is missing or cannot be read whole.
DelayedPatchActions read_list_file(const std::string& path) {
  DelayedPatchActions actions;
  if (!quern::file_exists(path)) return actions;
  try {
    quern::io::IFStream in(path.c_str(), kReadMode, kFailureMask);
    read_delayed_actions(in, actions);
    in.close();
  } catch (...) {
    actions.clear();
  }
  return actions;
}

}  // namespace delayed_patch_actions_detail

namespace dpa = delayed_patch_actions_detail;

std::string delayed_actions_path() { return quern::loom::user_path(kPatchesFolder) + "/" + kDelayedActionsFile; }

void read_delayed_actions(quern::io::IStream& in, DelayedPatchActions& actions) {
  actions.clear();
  uint32_t count = 0;
  in.read_int32(&count);
  dpa::check_read(in);
  if (count == dpa::kEscapedCount) {
    in.read_int32(&count);
    dpa::check_read(in);
  }
  // Records are appended as they arrive, so a corrupt count fails at the end of the data.
  for (uint32_t i = 0; i < count; ++i) {
    DelayedPatchAction action;
    int32_t version = 0;
    in.read_int32(&version);
    in.read_string(action.name);
    in.read_string(action.new_name);
    in.read_int32(&action.kind);
    dpa::check_read(in);
    actions.push_back(std::move(action));
  }
}

void write_delayed_action(quern::io::OStream& out, const DelayedPatchAction& action) {
  const int32_t version = 0;
  out.write_int32(&version);
  out.write_string(action.name);
  out.write_string(action.new_name);
  out.write_int32(&action.kind);
}

void write_delayed_actions(quern::io::OStream& out, const DelayedPatchActions& actions, uint32_t count) {
  out.write_int32(&count);
  for (const DelayedPatchAction& action : actions) {
    if (!out.good()) break;
    write_delayed_action(out, action);
  }
}

void schedule_delayed_actions(const DelayedPatchActions& added) {
  const std::string path = delayed_actions_path();
  DelayedPatchActions actions = dpa::read_list_file(path);
  actions.insert(actions.end(), added.begin(), added.end());
  quern::io::OFStream out(path.c_str(), dpa::kWriteMode, dpa::kFailureMask);
  write_delayed_actions(out, actions, static_cast<uint32_t>(actions.size()));
  out.close();
}

bool is_plain_patch_file_name(const std::string& name) {
  if (name.empty()) return false;
  if (name.find_first_of(std::string("/\\:\0", 4)) != std::string::npos) return false;
  return name.find("..") == std::string::npos;
}

void apply_delayed_actions() {
  // The player's own run applies them: a guest run (a screen saver) moves and deletes nothing.
  if (quern::guest_run()) return;
  const std::string base = quern::loom::user_path(kPatchesFolder);
  const std::string path = base + "/" + kDelayedActionsFile;
  const DelayedPatchActions actions = dpa::read_list_file(path);
  for (const DelayedPatchAction& action : actions) {
    if (action.kind != DelayedPatchAction::kDelete && action.kind != DelayedPatchAction::kMove) continue;
    const bool is_move = action.kind == DelayedPatchAction::kMove;
    if (!is_plain_patch_file_name(action.name) || (is_move && !is_plain_patch_file_name(action.new_name))) {
      if (quern::LogRecord record = dpa::delayed_log().log("Skipped a delayed action on an unsafe name: ")) {
        record << action.name << " -> " << action.new_name << std::endl;
      }
      continue;
    }
    if (is_move) {
      quern::move_file((base + action.name).c_str(), (base + action.new_name).c_str());
    } else {
      quern::delete_file((base + action.name).c_str());
    }
  }
  quern::delete_file(path.c_str());
}

}  // namespace quern::loom::patches
