#pragma once
// The skin's resource list for the life of the scope; the harness reads it as it makes the skin,
// so the scope must be made before the harness. The previous list comes back afterwards.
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
