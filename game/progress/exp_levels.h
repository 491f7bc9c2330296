#pragma once
// The experience table: the experience at which each level begins. Past the table every
// further level costs the last increment again.
#include <cstdint>
#include <vector>

#include <pugixml.hpp>

namespace quern::fern_hollow {

class ExpLevels {
 public:
  // From "exp_levels" of the skills document.
  ExpLevels();
  // From "exp_levels" under the given node (a document); none there gives an empty table.
  explicit ExpLevels(const pugi::xml_node& document);

  int32_t level(int32_t experience) const;
  int32_t threshold(int32_t level) const;
  const std::vector<int32_t>& thresholds() const { return thresholds_; }

 private:
  void read_(const pugi::xml_node& document);
  // The last level's increment.
  int32_t step_() const;

  std::vector<int32_t> thresholds_;
};

}  // namespace quern::fern_hollow
