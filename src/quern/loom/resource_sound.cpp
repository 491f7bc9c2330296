#include "src/quern/loom/resource_sound.h"

#include "q/type_name.h"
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

}  // namespace quern::loom
