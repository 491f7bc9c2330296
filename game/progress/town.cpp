/*
 * Loads a location's quests, saves and restores them with their manager and the traders' records,
 * and gives the town screen its statistics panel while controls are attached. The town's name
 * leads to both the quest file and the quest texts, so it must be set before either is loaded.
 */
#include "game/progress/town.h"

#include "game/farm/control_makers.h"
#include "game/progress/game.h"
#include "game/screens/paths.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/quests/quest_records.h"

namespace quern::fern_hollow {

using namespace quern::loom::quests::records;

// The game must not be null, as it is dereferenced for the manager. The manager is also handed
// quests_, which is declared, and so built, before it.
Town::Town(Game* game, const std::string& name) : game_(game), name_(name), quest_manager_(this, *game, quests_) {
  load_quest_file_();
  load_quest_texts_();
}

Town::Town(Game* game) : game_(game), quest_manager_(this, *game, quests_) {}

void Town::load_quest_file_() { quests_.load_xml(location_quests_file_path(name_)); }

void Town::load_quest_texts_() { quests_.load_texts(quern::loom::language_file(), "root/quests/" + name_); }

void Town::write(io::OStream& out) const {
  write_int(out, 0);
  out.write_string(name_);
  write_count(out, traders_.size());
  for (const auto& trader : traders_) {
    out.write_string(trader.first);
    trader.second.write(out);
  }
  quests_.write(out);
  quest_manager_.write(out);
}

void Town::read(io::IStream& in) {
  read_int(in);
  name_ = read_string(in);
  traders_.clear();
  for (int32_t i = read_count(in, false); i > 0; --i) {
    const std::string trader = read_string(in);
    traders_[trader].read(in);
  }
  // The order matters: the saved quests must be in place before the file's quests take over their
  // state, and the manager is read after both.
  quests_.read(in);
  load_quest_file_();
  quest_manager_.read(in);
  load_quest_texts_();
}

SimpleTown::~SimpleTown() { stat_panel_.reset(); }

void SimpleTown::clear_menu_request() {
  Town::clear_menu_request();
  // If the panel's request were left standing, the next update would raise the town's again.
  if (stat_panel_) stat_panel_->clear_menu_request();
}

void SimpleTown::write(io::OStream& out) const {
  // This number stands before the one Town writes itself, so read must take both in the same
  // order.
  write_int(out, 0);
  Town::write(out);
}

void SimpleTown::read(io::IStream& in) {
  read_int(in);
  Town::read(in);
}

void SimpleTown::update(float seconds) {
  if (!stat_panel_) return;
  if (stat_panel_->menu_requested() && !menu_requested()) request_menu();
  stat_panel_->advance_time(seconds);
}

void SimpleTown::attach_controls(quern::loom::Control* parent) {
  // The panel keeps its name among the parent's children: the old one goes first.
  stat_panel_.reset();
  stat_panel_ = item_stat_control_maker().make(parent, *game());
}

void SimpleTown::detach_controls() { stat_panel_.reset(); }

}  // namespace quern::fern_hollow
