#pragma once
// Sound effects as cached resources, held by their named-sound id.
#include <cstdint>
#include <memory>
#include <string>

#include "q/resources/resource.h"

namespace quern::loom {

// One reference to a named sound; the last holder releases it.
class Sound {
 public:
  explicit Sound(int32_t id = -1) : id(id) {}
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  int32_t id;  // -1 for none
};

class ResourceSound : public resources::Resource {
 public:
  // Loads without force: a sound that cannot be loaded gives id -1.
  ResourceSound(const std::string& name, const std::string& options);

  uint32_t memory_size() override;
  bool is_empty() override { return sound->id == -1; }
  bool is_in_use() override { return sound.use_count() > 1; }

  std::shared_ptr<Sound> sound;  // never null
};

// Type "quern::loom::sound".
class ResourceSoundLoader : public resources::ResourceLoader {
 public:
  std::shared_ptr<resources::Resource> load(const std::string& name, const std::string& options) override;
};

// Through the application's resource manager and its cache. With force, a sound that is missing
// gets its silent placeholder file, which the next run loads; this run keeps id -1.
std::shared_ptr<Sound> load_sound_resource(const std::string& name, bool force);

}  // namespace quern::loom
