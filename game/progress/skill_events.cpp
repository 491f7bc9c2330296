/*
 * Counts harvests and kills down through staged counters and gathers what the finished stages pay.
 * The listener calls find the skills through the game and pass on to count_event, which does the
 * counting for both. One map, counters_, holds the templates from the skills document beside the
 * running copies under their specific keys, so the table or a saved record must be loaded before
 * events can count. Payouts add up in pending_ until take_pending hands them over.
 */
#include "game/farm/saved_values.h"
#include "game/progress/skill_events.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "game/farm/bug.h"
#include "game/farm/farm.h"
#include "game/farm/items_file.h"
#include "game/farm/vegetation.h"
#include "game/progress/character_skills.h"
#include "game/progress/game.h"
#include "game/screens/xml_data.h"
#include "q/io/containers.h"

namespace quern::fern_hollow {

namespace skill_events_detail {

// The C library's reading of the data's number; one the saved game could not hold is refused.
float data_float(const pugi::xml_node& element, const char* name) {
  // Text that is no number reads as 0. The size is tested while the value is still a double,
  // because converting one beyond the float range is undefined; NaN fails the same comparison, so
  // checked_finite gets infinity for both.
  const double value = std::atof(element.attribute(name).value());
  const float kept = std::fabs(value) <= std::numeric_limits<float>::max() ? static_cast<float>(value)
                                                                           : std::numeric_limits<float>::infinity();
  return items_file::checked_finite(element, name, kept);
}

}  // namespace skill_events_detail

void SkillEvents::Stage::write(io::OStream& out) const {
  const int32_t version = 0;
  out.write_int32(&version);
  out.write_int32(&remaining);
  io::write_element(out, changes);
}

void SkillEvents::Stage::read(io::IStream& in) {
  int32_t version = 0;
  in.read_int32(&version);
  in.read_int32(&remaining);
  io::read_map(in, changes);
  saved::finite(remaining, "skill event count");
  for (const auto& change : changes) saved::finite(change.second, "skill event change");
}

SkillEvents::~SkillEvents() = default;

void SkillEvents::load_table() { load_table(skills_xml()); }

void SkillEvents::load_table(const pugi::xml_node& document) {
  // Counters under way are dropped along with the templates; payouts already queued in pending_
  // stay.
  counters_.clear();
  for (pugi::xml_node counter : document.child("character").child("events").children()) {
    if (counter.type() != pugi::node_element) continue;
    // Two elements of the same name share one list, the later one's stages following the
    // earlier's.
    Stages& stages = counters_[counter.name()];
    for (pugi::xml_node stage_node : counter.children()) {
      if (stage_node.type() != pugi::node_element) continue;
      Stage stage;
      stage.remaining = skill_events_detail::data_float(stage_node, "value");
      for (pugi::xml_node change : stage_node.children()) {
        if (change.type() != pugi::node_element) continue;
        if (!change.attribute("k")) continue;
        // A name repeated within a stage adds up: k of 0.5 and 0.25 gives 0.75. The sum is checked
        // as well as its parts, since two finite floats can overflow together.
        float& sum = stage.changes[change.name()];
        sum = items_file::checked_finite(change, "k", sum + skill_events_detail::data_float(change, "k"));
      }
      stages.push_back(std::move(stage));
    }
  }
}

void SkillEvents::count_kill(const std::string& bug_type, const CharacterSkills& skills) {
  count_event("attack_specific_" + bug_type, "kill_bugs_specific", skills);
}

void SkillEvents::on_bug_die(Bug* bug) {
  if (!bug || !bug->farm() || !bug->farm()->game()) return;
  count_kill(bug->type(), bug->farm()->game()->skills());
}

void SkillEvents::on_product_harvest(Vegetation* vegetation, Product* /*product*/) {
  if (!vegetation) return;
  Game* game = vegetation->game();
  count_harvest(vegetation->name(), game ? &game->skills() : nullptr);
}

void SkillEvents::count_harvest(const std::string& vegetation_name, const CharacterSkills* skills) {
  if (!skills) return;
  count_event("new_product_specific_" + vegetation_name, "gather_product", *skills);
}

void SkillEvents::count_event(const std::string& event_key, const std::string& template_key,
                              const CharacterSkills& skills) {
  auto entry = counters_.find(event_key);
  // The limit is asked only when a counter starts: stages under way always finish.
  if (entry == counters_.end() && !skills.limit_reached(event_key)) {
    auto pattern = counters_.find(template_key);
    if (pattern == counters_.end()) return;
    // The running counter works on a copy, so the template keeps its full counts for the next key.
    const Stages copy = pattern->second;
    entry = counters_.emplace(event_key, copy).first;
  }
  if (entry == counters_.end()) return;
  Stages& stages = entry->second;
  if (stages.empty()) {
    counters_.erase(entry);
    return;
  }
  Stage& front = stages.front();
  // One event finishes at most one stage, and what it overshoots is not carried into the next. A
  // value of 2.5 goes to 1.5, 0.5 and -0.5 and so pays on the third event; a value of 0 pays on
  // the first.
  front.remaining -= 1.0f;
  if (!(front.remaining > 0.0f)) {
    // Payouts of several stages for one key add up here until they are taken. A stage without
    // changes queues nothing.
    for (const auto& change : front.changes) pending_[event_key] += change.second;
    stages.pop_front();
  }
  if (stages.empty()) counters_.erase(entry);
}

bool SkillEvents::take_pending(std::map<std::string, float>& out) {
  if (pending_.empty()) return false;
  // The caller's map is replaced, not added to.
  out = pending_;
  pending_.clear();
  return true;
}

void SkillEvents::write(io::OStream& out) const {
  const int32_t version = 0;
  out.write_int32(&version);
  io::write_element(out, pending_);
  io::write_element(out, counters_);
}

void SkillEvents::read(io::IStream& in) {
  int32_t version = 0;
  in.read_int32(&version);
  io::read_map(in, pending_);
  io::read_map(in, counters_);
  // Only the queued sums are checked here; Stage::read checks the numbers of its own stage.
  for (const auto& entry : pending_) saved::finite(entry.second, "skill event");
}

}  // namespace quern::fern_hollow
