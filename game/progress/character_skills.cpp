/*
 * Keeps the multipliers that skills change, along with the levels taken. The skills document
 * supplies each level's changes and the limits; improve moves a key's factor away from 1 and adds
 * the size of the move to improvements_, holding both at the limit. take_level runs a level's
 * changes through improve and then counts the level. Factors, improvements and levels are saved,
 * while definitions and limits are not, so a record must be read into an object built from the
 * document.
 */
#include "game/farm/saved_values.h"
#include "game/progress/character_skills.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include "game/farm/items_file.h"
#include "game/screens/xml_data.h"
#include "q/io/containers.h"

namespace quern::fern_hollow {

namespace character_skills_detail {

const char kNewProductSpecific[] = "new_product_specific";
const char kAttackSpecific[] = "attack_specific";

// A skill's change or limit scales the game's times and prices: the data's are below 2, and up to
// this bound every scaled value stays well inside the ranges the game converts them to.
constexpr float kMostSkillValue = 100.0f;

bool begins_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The data's numbers as the C library reads them; text that is no number gives 0, and a number
// past the float range an infinity (the plain conversion would be undefined).
float attribute_float(const pugi::xml_attribute& attribute) {
  const double value = std::atof(attribute.value());
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
    return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  // Infinities and NaN are not finite, so they skip the range test and convert as they are.
  return static_cast<float>(value);
}

// An improvement of these keys shortens a price or a delay.
bool lowers_multiplier(const std::string& key) {
  return key == "buy_goods" || key == "new_product" || begins_with(key, kNewProductSpecific);
}

float sum_of(const CharacterSkills::Changes& changes) {
  float sum = 0.0f;
  for (const auto& change : changes) sum += change.second;
  return sum;
}

}  // namespace character_skills_detail

CharacterSkills::CharacterSkills() { read_data_(skills_xml()); }

CharacterSkills::CharacterSkills(const pugi::xml_node& document) { read_data_(document); }

void CharacterSkills::read_data_(const pugi::xml_node& document) {
  const pugi::xml_node character = document.child("character");
  for (pugi::xml_node skill : character.child("skills").children()) {
    if (skill.type() != pugi::node_element) continue;
    // Listing the skill at level 0 matters: can_level_up and level_up_options walk levels_ and
    // would miss a skill without an entry.
    levels_[skill.name()] = 0;
    std::vector<Changes>& defs = level_defs_[skill.name()];
    for (pugi::xml_node level : skill.children()) {
      if (level.type() != pugi::node_element) continue;
      Changes changes;
      for (pugi::xml_node change : level.children()) {
        if (change.type() != pugi::node_element) continue;
        const pugi::xml_attribute k = change.attribute("k");
        // A change without a "k" attribute is left out of the level. An element named buy_goods
        // with k 0.05 is stored as 0.05 under "buy_goods".
        if (k)
          changes[change.name()] = items_file::checked_within(change, "k", character_skills_detail::attribute_float(k),
                                                              character_skills_detail::kMostSkillValue);
      }
      // A level without changes is stored too, so the index of a level matches its place in the
      // document.
      defs.push_back(std::move(changes));
    }
  }
  const pugi::xml_node limits = character.child("skill_limits");
  // Each attribute is one limit, with the key as its name.
  for (pugi::xml_attribute limit : limits.attributes())
    limits_[limit.name()] = items_file::checked_within(limits, limit.name(), character_skills_detail::attribute_float(limit),
                                                       character_skills_detail::kMostSkillValue);
}

float CharacterSkills::factor(const std::string& key) const {
  auto it = factors_.find(key);
  return it == factors_.end() ? 1.0f : it->second;
}

void CharacterSkills::improve(const std::string& key, float change) {
  // The sign decides the direction while the total below counts sizes: 0.05 for "buy_goods" takes
  // the factor from 1 to 0.95 and adds 0.05 to the total.
  if (character_skills_detail::lowers_multiplier(key)) change = -change;
  const float old = factor(key);
  factors_[key] = old + change;
  float& accumulated = improvements_[key];
  accumulated += std::fabs(change);
  // A zero change has no direction, so it cannot tell on which side of 1 the limit lies.
  if (change == 0.0f) return;
  const float key_limit = limit(key);
  if (!(key_limit < accumulated)) return;
  // With a limit of 0.2, a total of 0.18 plus 0.05 is cut to 0.2 and the "buy_goods" factor
  // becomes 0.8. A key without a limit has limit 0, so a nonzero change puts its factor back to 1.
  accumulated = key_limit;
  factors_[key] = change > 0.0f ? 1.0f + accumulated : 1.0f - accumulated;
}

// Keys that begin with a specific prefix are looked up under the prefix alone, while "new_product"
// keeps its own entry. They share the limit's value but not the total: improvements_ is kept per
// full key, so each can reach the limit by itself. The result points into limits_.
const float* CharacterSkills::find_limit_(const std::string& key) const {
  using character_skills_detail::begins_with;
  const std::string* name = &key;
  static const std::string new_product_specific = character_skills_detail::kNewProductSpecific;
  static const std::string attack_specific = character_skills_detail::kAttackSpecific;
  if (begins_with(key, character_skills_detail::kNewProductSpecific))
    name = &new_product_specific;
  else if (begins_with(key, character_skills_detail::kAttackSpecific))
    name = &attack_specific;
  auto it = limits_.find(*name);
  return it == limits_.end() ? nullptr : &it->second;
}

float CharacterSkills::limit(const std::string& key) const {
  const float* found = find_limit_(key);
  return found ? *found : 0.0f;
}

bool CharacterSkills::limit_reached(const std::string& key) const {
  auto it = improvements_.find(key);
  if (it == improvements_.end()) return false;
  // The tolerance absorbs float rounding when changes add up to the limit without passing it. An
  // improved key without a limit has a total of 0 against a limit of 0 and counts as reached.
  return std::fabs(it->second - limit(key)) < 0.0005f;
}

float CharacterSkills::progress(const std::string& key) const {
  auto it = improvements_.find(key);
  if (it == improvements_.end()) return 0.0f;
  const float* key_limit = find_limit_(key);
  // A limit of 0 has nothing to share out.
  if (!key_limit || *key_limit == 0.0f) return 0.0f;
  // A total of 0.05 against a limit of 0.2 gives 0.25. The clamp below matters for a saved total
  // larger than the limit now in the data.
  const float share = it->second / *key_limit;
  if (share > 1.0f) return 1.0f;
  if (share < 0.0f) return 0.0f;
  return share;
}

int32_t CharacterSkills::level(const std::string& skill) const {
  auto it = levels_.find(skill);
  return it == levels_.end() ? 0 : it->second;
}

bool CharacterSkills::can_level_up() const {
  for (const auto& entry : levels_) {
    auto defs = level_defs_.find(entry.first);
    // A level equal to or above the number of defined levels leaves nothing to take.
    if (defs != level_defs_.end() && entry.second < static_cast<int32_t>(defs->second.size())) return true;
  }
  return false;
}

void CharacterSkills::level_up_options(std::map<std::string, LevelUpOption>& out) const {
  out.clear();
  for (const auto& entry : levels_) {
    auto defs_it = level_defs_.find(entry.first);
    if (defs_it == level_defs_.end()) continue;
    const std::vector<Changes>& defs = defs_it->second;
    const int32_t taken = entry.second;
    const int32_t defined = static_cast<int32_t>(defs.size());

    LevelUpOption& option = out[entry.first];
    option = LevelUpOption();
    option.skill = entry.first;
    option.level = taken;

    // A saved level past the defined ones counts the defined levels only.
    float before = 0.0f;
    for (int32_t i = 0; i < taken && i < defined; ++i) before += character_skills_detail::sum_of(defs[i]);
    float after = before;
    // When all levels are taken, changes stays empty and both progress values come out equal.
    if (taken >= 0 && taken < defined) {
      option.changes = defs[taken];
      after += character_skills_detail::sum_of(defs[taken]);
    }

    // A set, so a key that appears in several levels adds its limit to the total once.
    std::set<std::string> keys;
    for (const Changes& changes : defs)
      for (const auto& change : changes) keys.insert(change.first);
    float total = 0.0f;
    for (const std::string& key : keys) {
      auto limit_it = limits_.find(key);
      if (limit_it != limits_.end()) total += limit_it->second;
    }
    // Without limits there is no share to show.
    if (total != 0.0f) {
      // With changes of 0.05 per level, limits totalling 0.2 and one level taken, this gives 0.25
      // now and 0.5 next.
      option.progress = before / total;
      option.next_progress = after / total;
    }
  }
}

void CharacterSkills::take_level(const LevelUpOption& option) {
  for (const auto& change : option.changes) improve(change.first, change.second);
  // The level goes up even if the option holds no changes.
  ++levels_[option.skill];
}

void CharacterSkills::write(io::OStream& out) const {
  const int32_t version = 0;
  out.write_int32(&version);
  // read takes the three maps in this same order, so a change here must be made there too.
  io::write_element(out, factors_);
  io::write_element(out, improvements_);
  io::write_element(out, levels_);
}

void CharacterSkills::read(io::IStream& in) {
  int32_t version = 0;
  in.read_int32(&version);
  io::read_map(in, factors_);
  io::read_map(in, improvements_);
  io::read_map(in, levels_);
  // The results of these checks are not used, so the maps keep the values exactly as read.
  for (const auto& entry : factors_) saved::finite(entry.second, "skill factor");
  for (const auto& entry : improvements_) saved::finite(entry.second, "skill improvement");
  for (const auto& entry : levels_) saved::in_range<int32_t>(entry.second, 0, saved::kCountLimit, "skill level");
}

}  // namespace quern::fern_hollow
