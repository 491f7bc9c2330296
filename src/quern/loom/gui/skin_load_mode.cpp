// The skins' loading mode, read by the framework-side resource manager as well as the skins.
#include <atomic>

#include "src/quern/loom/gui/skin_settings.h"

namespace quern::loom {

namespace {

std::atomic<bool> load_on_demand{false};

}  // namespace

bool skins_load_on_demand() { return load_on_demand.load(); }

void set_skins_load_on_demand(bool on) { load_on_demand.store(on); }

}  // namespace quern::loom
