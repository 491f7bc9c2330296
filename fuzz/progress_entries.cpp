// The game's own readers of outside bytes, each over the whole input: a saved game read into an
// empty game, a user's record, the delayed patch actions list, a location's quest file, a mode's
// high-score table and the usage-statistics state file.
#include "fuzz/progress_entries.h"

#include <fstream>
#include <functional>
#include <sstream>

#include "fuzz/entries.h"
#include "fuzz/farm_entries.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/high_scores.h"
#include "game/progress/user.h"
#include "online/delayed_patch_actions.h"
#include "online/web_statistics.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/quests/quest.h"
#include "src/quern/loom/quests/quest_dialog.h"
#include "src/quern/loom/quests/quest_events.h"

namespace fuzz {

namespace {
// The exception mask of the game's profile readers.
constexpr int kProgressStreamErrors = 13;
}  // namespace

bool read_progress_bytes(const uint8_t* data, size_t size, const std::function<void(quern::io::IStream&)>& read) {
  std::stringbuf source(std::string(reinterpret_cast<const char*>(data), size), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  try {
    in.set_exceptions(kProgressStreamErrors);
    read(in);
    return in.good();
  } catch (...) {
    // Every damaged record ends here; the game turns it into a fresh file or a kept copy.
    return false;
  }
}

std::string progress_bytes_of(const std::function<void(quern::io::OStream&)>& write) {
  std::stringbuf bytes(std::ios::out | std::ios::binary);
  {
    quern::io::OStream out(&bytes);
    write(out);
  }
  return bytes.str();
}

bool saved_game(const uint8_t* data, size_t size) {
  // Saved farms are read against the world's data and pictures.
  const FarmWorldScope world;
  bool clean = false;
  {
    quern::fern_hollow::Game game;
    clean = read_progress_bytes(data, size, [&](quern::io::IStream& in) { game.load(in); });
  }
  quern::fern_hollow::CommonParam::reset_instance();
  return clean;
}

bool user_record(const uint8_t* data, size_t size) {
  quern::fern_hollow::User user("fuzz", "0");
  return read_progress_bytes(data, size, [&](quern::io::IStream& in) { user.read(in); });
}

bool delayed_actions(const uint8_t* data, size_t size) {
  quern::loom::patches::DelayedPatchActions actions;
  return read_progress_bytes(data, size,
                             [&](quern::io::IStream& in) { quern::loom::patches::read_delayed_actions(in, actions); });
}

// The bytes are the quest file of a location; the quests are then updated once.
bool quest_file(const uint8_t* data, size_t size) {
  const std::string path = scratch_folder() + "/fuzz_quests.xml";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Every condition holds, so the actions of each quest run too.
  struct Yes : quern::loom::quests::QuestsEvents {
    bool check_condition(const quern::loom::quests::Action&) override { return true; }
  } events;
  quern::loom::quests::QuestMap quests;
  quests.load_xml(path);
  quests.update(events);
  // Clean when the reader went all the way down: a quest with a sub-quest that has a dialog.
  for (const auto& quest : quests)
    for (const auto& sub_quest : quest.second->sub_quests())
      if (sub_quest.second && sub_quest.second->dialog() && sub_quest.second->dialog()->size() > 0) return true;
  return false;
}

// A table that was never loaded has no file to save itself into.
bool high_score_table(const uint8_t* data, size_t size) {
  quern::fern_hollow::HighScores table;
  return read_progress_bytes(data, size, [&](quern::io::IStream& in) { table.read(in); });
}

// Read into the one client as a start would; it is never started here, so nothing is sent.
bool statistics_state(const uint8_t* data, size_t size) {
  return read_progress_bytes(data, size,
                             [](quern::io::IStream& in) { WebStatistics::instance().read_state(in); });
}

std::vector<std::string> saved_game_seeds() {
  std::vector<std::string> seeds;
  {
    quern::fern_hollow::Game game;
    game.set_mark("win");
    game.enable_town("location_1");
    game.enable_bug_item("ring", 2);
    seeds.push_back(progress_bytes_of([&](quern::io::OStream& out) { game.save(out); }));
  }
  quern::fern_hollow::CommonParam::reset_instance();
  for (std::string& seed : farm_game_seeds()) seeds.push_back(std::move(seed));
  return seeds;
}

std::vector<std::string> user_record_seeds() {
  quern::fern_hollow::User user("ann", "0");
  user.set_flag("first_flower");
  user.set_flag("seen_map");
  return {progress_bytes_of([&](quern::io::OStream& out) { user.write(out); })};
}

std::vector<std::string> delayed_actions_seeds() {
  using quern::loom::patches::DelayedPatchAction;
  quern::loom::patches::DelayedPatchActions actions;
  DelayedPatchAction remove;
  remove.name = "old.pak";
  remove.kind = DelayedPatchAction::kDelete;
  DelayedPatchAction move;
  move.name = "new.tmp";
  move.new_name = "new.pak";
  move.kind = DelayedPatchAction::kMove;
  actions.push_back(remove);
  actions.push_back(move);
  return {progress_bytes_of([&](quern::io::OStream& out) {
    quern::loom::patches::write_delayed_actions(out, actions, static_cast<uint32_t>(actions.size()));
  })};
}

std::vector<std::string> quest_file_seeds() {
  // Every element of the layout: a quest, its condition and sub-quests, a dialog with a phrase and
  // a question whose answer has a condition, a nested dialog and actions.
  return {"<quests><first header=\"First\" enabled_sub_quests=\"a; b\">"
          "<enable_condition><quest_status name=\"second\" status=\"none\"/></enable_condition>"
          "<sub_quests><a holder=\"mayor\" header=\"A\"><dialog><phrase talker=\"mayor\" text=\"Hello\"/>"
          "<question talker=\"mayor\" text=\"Help?\"><answer text=\"Yes\">"
          "<active_if><quest_status name=\"first\" status=\"none\"/></active_if>"
          "<dialog><phrase talker=\"mayor\" text=\"Thanks\"/></dialog>"
          "<actions><next_sub_quest name=\"b\"/></actions></answer></question></dialog>"
          "<actions><set_detail text=\"On to b\"/></actions></a>"
          "<b holder=\"well\"><actions><set_quest_status status=\"done\"/></actions></b></sub_quests></first>"
          "<second/></quests>"};
}

std::vector<std::string> high_score_table_seeds() {
  quern::fern_hollow::HighScores table;
  table.insert(quern::fern_hollow::HighScores::Entry("Ann", 12, 1500));
  quern::fern_hollow::HighScores::Entry own("Bo", 20, 900);
  own.current = true;
  table.insert(own);
  return {progress_bytes_of([&](quern::io::OStream& out) { table.write(out); })};
}

std::vector<std::string> statistics_state_seeds() {
  WebStatistics& statistics = WebStatistics::instance();
  statistics.post("#start");
  statistics.post_once("#hardware&lx=800&ly=600");
  return {progress_bytes_of([&](quern::io::OStream& out) { statistics.write_state(out); })};
}

}  // namespace fuzz
