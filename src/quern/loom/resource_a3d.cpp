#include "src/quern/loom/resource_a3d.h"

#include "animation/animation_load.h"
#include "framework/media/image.h"
#include "q/io/failure.h"
#include "q/log.h"
#include "q/resources/group_resource_manager.h"
#include "q/type_name.h"
#include "src/quern/loom/app_resources.h"

namespace quern::loom {

// The shut-down log totals memory under this name.
QUERN_REGISTER_TYPE_NAME(ResourceA3d, "class quern::loom::ResourceA3d");

namespace {

// Missing textures are neither logged nor shown: the resource reports an empty animation.
constexpr int kLoadMessageMode = 2;
// The animation object's own share of the estimate.
constexpr uint32_t kAnimationSize = 272;

// A damaged file has been reported by its stream; it must not take the caller down with it.
void log_damaged(const std::string& name, const quern::io::Failure& failure) {
  log_error.record() << "damaged animation " << name << ": " << failure.what() << std::endl;
}

}  // namespace

ResourceA3d::ResourceA3d(const std::string& name, const std::string& options) : Resource(name, options) {
  try {
    animation = a3d::load_animation(name, kLoadMessageMode);
  } catch (const quern::io::Failure& failure) {
    // As a missing file: an empty resource, which the next check drops so a later request retries.
    log_damaged(name, failure);
  }
  if (!animation) return;
  watcher.SetPath(name);
  // In place, so every holder of the animation sees the new content. A file caught half
  // written is read again at its next change.
  watcher.SetCallback([this] {
    try {
      a3d::reload(*animation, this->name, kLoadMessageMode);
    } catch (const quern::io::Failure& failure) {
      log_damaged(this->name, failure);
    }
  });
}

uint32_t ResourceA3d::memory_size() {
  if (!animation) return 0;
  uint32_t size = kAnimationSize;
  for (const std::shared_ptr<Loom::Image>& texture : a3d::textures(*animation)) {
    if (texture) size += static_cast<uint32_t>(texture->GetMemorySize());
  }
  return size;
}

std::shared_ptr<resources::Resource> ResourceA3dLoader::load(const std::string& name, const std::string& options) {
  return std::make_shared<ResourceA3d>(name, options);
}

std::shared_ptr<a3d::Animation> load_a3d_animation(const std::string& name) {
  resources::GroupResourceManager* manager = resource_manager();
  if (!manager) return nullptr;
  auto* resource = dynamic_cast<ResourceA3d*>(manager->do_load("a3d::animation", name, "").get());
  return resource ? resource->animation : nullptr;
}

}  // namespace quern::loom
