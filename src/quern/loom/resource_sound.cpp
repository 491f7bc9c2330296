/*
 * Wraps loaded sounds as cached resources. The resource and its callers share one Sound object,
 * whose destructor releases the id, so a sound stays loaded until the last of them lets go.
 */
#include "src/quern/loom/resource_sound.h"

#include "q/resources/group_resource_manager.h"
#include "q/type_name.h"
#include "src/quern/loom/app_resources.h"
#include "src/quern/loom/named_sounds.h"

namespace quern::loom {

QUERN_REGISTER_TYPE_NAME(ResourceSound, "class quern::loom::ResourceSound");

Sound::~Sound() { release_sound(id); }

ResourceSound::ResourceSound(const std::string& name, const std::string& options)
    : Resource(name, options), sound(std::make_shared<Sound>()) {
  sound->id = load_sound(name, false);
}

uint32_t ResourceSound::memory_size() { return static_cast<uint32_t>(sound_length_bytes(sound->id)); }

std::shared_ptr<resources::Resource> ResourceSoundLoader::load(const std::string& name, const std::string& options) {
  return std::make_shared<ResourceSound>(name, options);
}

// The result is never null: without a manager or a matching resource the caller gets a fresh Sound
// that has loaded nothing.
std::shared_ptr<Sound> load_sound_resource(const std::string& name, bool force) {
  resources::GroupResourceManager* manager = resource_manager();
  std::shared_ptr<ResourceSound> resource =
      manager ? std::dynamic_pointer_cast<ResourceSound>(manager->do_load("quern::loom::sound", name, "")) : nullptr;
  std::shared_ptr<Sound> sound = resource ? resource->sound : std::make_shared<Sound>();
  // The cached resource stays empty for this run; the placeholder is there for the next one.
  if (force && sound->id == -1) write_silent_wav(name);
  return sound;
}

}  // namespace quern::loom
