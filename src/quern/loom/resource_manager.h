#pragma once
// The framework's manifest resource manager as the application uses it: sound entries come from
// the language's own folder when it has the file, and a group loads one entry per call with a
// count the loading screen shows.
#include <cstdint>
#include <string>

#include "framework/media/resource_manager.h"

namespace Loom {
class LoomAppBase;
}

namespace quern::loom {

class ResourceManager : public Loom::ResourceManager {
 public:
  explicit ResourceManager(Loom::LoomAppBase* application) : Loom::ResourceManager(application) {}

  // Forgets the last error and positions on the group; the total counts its image, sound and
  // font entries.
  void start_loading(const std::string& group);
  // Loads one more entry, or marks the group loaded when none is left (at once while the skins
  // load on demand). An entry that failed throws std::runtime_error with the manager's text.
  void load_next();
  int32_t loaded_count() const { return group_loaded; }
  int32_t total_count() const { return group_total; }

 protected:
  // The localized file when there is one, else the entry's own path.
  bool LoadSoundEntry(SoundRes* resource) override;

  int32_t group_total = 0;
  int32_t group_loaded = 0;
};

}  // namespace quern::loom
