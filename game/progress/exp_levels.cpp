#include "game/progress/exp_levels.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "game/screens/xml_data.h"

namespace quern::fern_hollow {

ExpLevels::ExpLevels() { read_(skills_xml()); }

ExpLevels::ExpLevels(const pugi::xml_node& document) { read_(document); }

namespace {

// Data files may hold any number: sums and products stay within int32 by saturating.
int32_t saturate_(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void ExpLevels::read_(const pugi::xml_node& document) {
  int64_t sum = 0;
  for (pugi::xml_node child : document.child("exp_levels").children()) {
    if (child.type() != pugi::node_element) continue;
    pugi::xml_attribute l = child.attribute("l");
    if (!l) continue;
    // strtoll saturates where atoi's result would be undefined; the sum never leaves int32.
    sum = saturate_(sum + saturate_(std::strtoll(l.value(), nullptr, 10)));
    thresholds_.push_back(static_cast<int32_t>(sum));
  }
}

int32_t ExpLevels::step_() const {
  const size_t n = thresholds_.size();
  return n >= 2 ? saturate_(int64_t{thresholds_[n - 1]} - thresholds_[n - 2]) : thresholds_[0];
}

int32_t ExpLevels::level(int32_t experience) const {
  const int32_t n = static_cast<int32_t>(thresholds_.size());
  for (int32_t i = 0; i < n; ++i)
    if (experience < thresholds_[i]) return i;
  if (n == 0) return 0;
  const int32_t step = step_();
  // A table ending in an increment of 0 or less has no levels past its end.
  if (step <= 0) return n;
  return saturate_(n + (int64_t{experience} - thresholds_[n - 1]) / step);
}

int32_t ExpLevels::threshold(int32_t level) const {
  const int32_t n = static_cast<int32_t>(thresholds_.size());
  if (level <= 0) return 0;
  if (level <= n) return thresholds_[level - 1];
  if (n == 0) return 0;
  const int32_t step = step_();
  if (step <= 0) return thresholds_[n - 1];
  return saturate_(thresholds_[n - 1] + int64_t{level - n} * step);
}

}  // namespace quern::fern_hollow
