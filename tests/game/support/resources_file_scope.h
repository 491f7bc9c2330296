#pragma once
// Points the skin's resource list at a fixture file while it lives, so a harness made after it
// reads that list when it makes the skin; the previous list comes back at the end.
#include <string>

#include "src/quern/loom/gui/skin_settings.h"

namespace game_test {

class ResourcesFileScope {
 public:
  explicit ResourcesFileScope(const std::string& file) : previous_(quern::loom::resources_file()) {
    quern::loom::set_resources_file(file);
  }
  ~ResourcesFileScope() { quern::loom::set_resources_file(previous_); }
  ResourcesFileScope(const ResourcesFileScope&) = delete;
  ResourcesFileScope& operator=(const ResourcesFileScope&) = delete;

 private:
  std::string previous_;
};

}  // namespace game_test
