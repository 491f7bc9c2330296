#include "game/progress/exp_levels.h"

#include <cstdlib>

#include "game/screens/xml_data.h"

namespace quern::fern_hollow {

ExpLevels::ExpLevels() { read_(skills_xml()); }

ExpLevels::ExpLevels(const pugi::xml_node& document) { read_(document); }

void ExpLevels::read_(const pugi::xml_node& document) {
  int32_t sum = 0;
  for (pugi::xml_node child : document.child("exp_levels").children()) {
    if (child.type() != pugi::node_element) continue;
    pugi::xml_attribute l = child.attribute("l");
    if (!l) continue;
    sum += static_cast<int32_t>(std::atoi(l.value()));
    thresholds_.push_back(sum);
  }
}

int32_t ExpLevels::step_() const {
  const size_t n = thresholds_.size();
  return n >= 2 ? thresholds_[n - 1] - thresholds_[n - 2] : thresholds_[0];
}

int32_t ExpLevels::level(int32_t experience) const {
  const int32_t n = static_cast<int32_t>(thresholds_.size());
  for (int32_t i = 0; i < n; ++i)
    if (experience < thresholds_[i]) return i;
  if (n == 0) return 0;
  const int32_t step = step_();
  // A table ending in an increment of 0 or less has no levels past its end.
  if (step <= 0) return n;
  return n + (experience - thresholds_[n - 1]) / step;
}

int32_t ExpLevels::threshold(int32_t level) const {
  const int32_t n = static_cast<int32_t>(thresholds_.size());
  if (level <= 0) return 0;
  if (level <= n) return thresholds_[level - 1];
  if (n == 0) return 0;
  const int32_t step = step_();
  if (step <= 0) return thresholds_[n - 1];
  return thresholds_[n - 1] + (level - n) * step;
}

}  // namespace quern::fern_hollow
