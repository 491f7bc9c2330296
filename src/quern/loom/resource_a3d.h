#pragma once
// 3D animations as cached resources: read from their animation files, and read again in place
// when the file changed on disk, so every holder sees the new content.
#include <memory>
#include <string>

#include "q/resources/resource.h"

namespace quern::loom {

namespace a3d {
class Animation;
}

class ResourceA3d : public resources::Resource {
 public:
  ResourceA3d(const std::string& name, const std::string& options);

  // 0 without an animation, else 272 and the sizes of its textures.
  uint32_t memory_size() override;
  bool is_empty() override { return !animation; }
  bool is_in_use() override { return animation.use_count() > 1; }
  // Reads the file again when its write time moved.
  void reload() override { watcher.Check(); }

  std::shared_ptr<a3d::Animation> animation;  // null when the file cannot be read
  resources::FileWatcher watcher;             // watches nothing without an animation
};

// Type "a3d::animation".
class ResourceA3dLoader : public resources::ResourceLoader {
 public:
  std::shared_ptr<resources::Resource> load(const std::string& name, const std::string& options) override;
};

// Through the application's resource manager and its cache; null when the file cannot be read.
std::shared_ptr<a3d::Animation> load_a3d_animation(const std::string& name);

}  // namespace quern::loom
