// Stand-ins for the field actions' own, which replace this file: the ridge query, the shop's
// vegetation list and, logged only, the ridge re-sorting and the bouquet reset.
#include <algorithm>

#include "game/farm/farm.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "q/log.h"

namespace quern::fern_hollow {

bool Farm::has_empty_ridge() {
  for (const auto& ridge : ridges_) {
    const auto& vegetation = ridge->vegetation();
    if (!vegetation) return true;
    if (vegetation->is_removed()) {
      ridge->remove_vegetation();
      return true;
    }
  }
  return false;
}

void Farm::enable_buy_vegetation(const std::string& name) {
  disable_buy_vegetation(name);
  buy_vegetation_set_.push_back(name);
}

void Farm::disable_buy_vegetation(const std::string& name) {
  const auto it = std::find(buy_vegetation_set_.begin(), buy_vegetation_set_.end(), name);
  if (it != buy_vegetation_set_.end()) buy_vegetation_set_.erase(it);
}

void Farm::set_ridges(int32_t installed, int32_t not_installed) {
  quern::log_warning << "Farm " << name_ << ": ridges set to " << installed << " and " << not_installed
                     << " later, once the field actions arrive";
}

void Farm::reset_bouquets() {
  quern::log_warning << "Farm " << name_ << ": bouquets reset later, once the field actions arrive";
}

}  // namespace quern::fern_hollow
