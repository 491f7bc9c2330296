#pragma once
// What the player's character has learned: one multiplier per k-key ("buy_goods", "sell_goods",
// "attack_specific_<bug type>", ...) that prices, rates and delays are multiplied by. Skill
// levels bought with skill points and the special improvements of the skill events move them;
// the total movement of a key is clamped to its limit from the skills document, so a key without
// a limit never moves. All arithmetic is in 32-bit floats, as the saved multipliers are.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::fern_hollow {

class CharacterSkills {
 public:
  // k-key to change.
  using Changes = std::map<std::string, float>;

  // What taking the next level of one skill would do, for the level-up window.
  struct LevelUpOption {
    std::string skill;
    // Levels taken so far.
    int32_t level = 0;
    // Empty when every level is taken.
    Changes changes;
    // Share of the skill's limits used now and after the next level.
    float progress = 0.0f;
    float next_progress = 0.0f;
  };

  // From "character/skills" and "character/skill_limits" of the skills document.
  CharacterSkills();
  // The same elements under the given node (a document); missing ones leave their maps empty.
  explicit CharacterSkills(const pugi::xml_node& document);

  // 1.0 for a key never improved.
  float factor(const std::string& key) const;
  // Lowers the multiplier for "buy_goods", "new_product" and the "new_product_specific" keys,
  // raises it for every other key.
  void improve(const std::string& key, float change);
  // The specific keys share the limit of their prefix; 0 when there is none.
  float limit(const std::string& key) const;
  // False for a key never improved.
  bool limit_reached(const std::string& key) const;
  // Share of the key's limit used, 0 to 1; 0 without a limit (or with a limit of 0).
  float progress(const std::string& key) const;
  // Levels taken; 0 for a skill the data does not define.
  int32_t level(const std::string& skill) const;
  bool can_level_up() const;
  // One option per defined skill, keyed by its name.
  void level_up_options(std::map<std::string, LevelUpOption>& out) const;
  // Applies the changes in key order and raises the skill's level by one.
  void take_level(const LevelUpOption& option);

  // The saved record: version 0, the multipliers, the accumulated changes, the levels. The
  // level definitions and limits always come from the data.
  void write(io::OStream& out) const;
  void read(io::IStream& in);

  const std::map<std::string, float>& factors() const { return factors_; }
  const std::map<std::string, std::vector<Changes>>& level_defs() const { return level_defs_; }
  const std::map<std::string, int32_t>& levels() const { return levels_; }
  const std::map<std::string, float>& limits() const { return limits_; }
  const std::map<std::string, float>& improvements() const { return improvements_; }

 private:
  void read_data_(const pugi::xml_node& document);
  // Null when neither the key nor its shared prefix has a limit.
  const float* find_limit_(const std::string& key) const;

  std::map<std::string, float> factors_;
  std::map<std::string, std::vector<Changes>> level_defs_;
  std::map<std::string, int32_t> levels_;
  std::map<std::string, float> limits_;
  std::map<std::string, float> improvements_;
};

}  // namespace quern::fern_hollow
