#pragma once
// Repeated play turned into special improvements: every harvest from vegetation of one kind and
// every kill of one bug type counts down the current stage of a counter kept for its key
// ("new_product_specific_<kind>", "attack_specific_<bug type>"); a stage that runs out queues
// its change for that k-key, which the game screen takes and applies through the skills. An
// event key's counter is copied from its template ("gather_product", "kill_bugs_specific") when
// its first event arrives, and again after its last stage paid out, until the key's limit is
// reached.
#include <list>
#include <map>
#include <string>

#include <pugixml.hpp>

#include "game/farm/game_events.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::fern_hollow {

class CharacterSkills;

class SkillEvents : public GameEventsListener {
 public:
  // One step of a counter.
  struct Stage {
    // Events still needed before the stage pays out.
    float remaining = 0.0f;
    // Only the sum of the values is paid; the names are the data's.
    std::map<std::string, float> changes;

    // Version 0, remaining, changes.
    void write(io::OStream& out) const;
    void read(io::IStream& in);
  };
  using Stages = std::list<Stage>;

  SkillEvents() = default;
  ~SkillEvents() override;

  // A harvest counts for the plant's kind against the skills of its farm's game.
  void on_product_harvest(Vegetation* vegetation, Product* product) override;
  // A kill counts for the bug's type against the skills of its farm's game.
  void on_bug_die(Bug* bug) override;
  SkillEvents(const SkillEvents&) = delete;
  SkillEvents& operator=(const SkillEvents&) = delete;

  // The counters of "character/events" in the skills document; a new game only, since a loaded
  // game reads them from its record.
  void load_table();
  // The same element under the given node (a document); none there leaves no counter.
  void load_table(const pugi::xml_node& document);

  // One kill of the type, counted against the game's skills.
  void count_kill(const std::string& bug_type, const CharacterSkills& skills);
  // One harvest from vegetation of the kind; null skills (a vegetation on no farm) count nothing.
  void count_harvest(const std::string& vegetation_name, const CharacterSkills* skills);
  // One event of the key; a key without a counter of its own starts from the template, unless
  // its limit is already reached.
  void count_event(const std::string& event_key, const std::string& template_key, const CharacterSkills& skills);

  // False, with out unchanged, when nothing is queued; otherwise hands the queue over.
  bool take_pending(std::map<std::string, float>& out);

  // Version 0, the pending changes, the counters with their stages.
  void write(io::OStream& out) const;
  void read(io::IStream& in);

  const std::map<std::string, float>& pending() const { return pending_; }
  const std::map<std::string, Stages>& counters() const { return counters_; }

 private:
  std::map<std::string, float> pending_;
  std::map<std::string, Stages> counters_;
};

}  // namespace quern::fern_hollow
