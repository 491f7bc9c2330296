#include "animation/animation_load.h"

#include <string_view>
#include <unordered_set>

#include "animation/animation.h"
#include "framework/shell/pak_ifstream.h"
#include "framework/shell/path_utils.h"
#include "framework/shell/string_utils.h"
#include "q/file.h"
#include "q/log.h"
#include "src/quern/loom/file_exists.h"
#include "src/quern/loom/resource_sound.h"

namespace quern::loom::a3d {

namespace {

// The sound files a variant may have, in the order they are looked for.
constexpr const char* kSoundExtensions[] = {".wav", ".ogg", ".mp3", ".au"};

// A damaged file leaves the load with the stream's failure instead of a half-read animation
// reported as loaded.
void throw_on_failure(PakIFStream& stream) { stream.set_exceptions(io::Stream::bad | io::Stream::fail); }

bool any_sound_file(const std::string& base) {
  for (const char* extension : kSoundExtensions)
    if (file_exists(base + extension)) return true;
  return false;
}

// The id holder of the sound at `base`; a missing sound leaves its silent placeholder for later
// loads. Null when there is no sound.
std::shared_ptr<int> sound_id(const std::string& base) {
  std::shared_ptr<Sound> sound = load_sound_resource(base, true);
  if (!sound || sound->id == -1) return nullptr;
  // The holder keeps the sound's reference alive.
  return std::shared_ptr<int>(sound, &sound->id);
}

// More variants than any sound has: a search that gets this far is chasing a broken name.
constexpr int kMostSoundVariants = 1000;

// The entry's name for a log line, control bytes shown as "?".
std::string printable_sound_name(const std::string& name) {
  std::string shown = name;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return shown;
}

void find_sound_files(Animation::SoundInfo& sound, const std::string& folder, const std::string& list_path) {
  if (Loom::ToLowerNarrow(sound.name).find("loop") != std::string::npos) {
    sound.fade_in = true;
    sound.looping = true;
  }
  // The name becomes paths that are looked up and, for a missing sound, written: it must stay
  // inside the animation's folder.
  if (!Loom::IsContainedName(sound.name)) {
    log_warning.record() << list_path << ": sound \"" << printable_sound_name(sound.name)
                         << "\" refused: an empty name, a NUL byte, a drive, a leading slash or \"..\"" << std::endl;
    return;
  }
  for (int variant = 0;; ++variant) {
    if (variant == kMostSoundVariants) {
      log_warning.record() << list_path << ": sound \"" << sound.name << "\" has more than " << kMostSoundVariants
                           << " variants; the rest are not looked for" << std::endl;
      break;
    }
    const std::string base = folder + "/" + sound.name + "_" + std::to_string(variant);
    if (!any_sound_file(base)) break;
    if (std::shared_ptr<int> id = sound_id(base)) sound.ids.push_back(id);
  }
  if (!sound.ids.empty()) return;
  if (std::shared_ptr<int> id = sound_id(folder + "/" + sound.name)) sound.ids.push_back(id);
}

void read_sounds(Animation& animation, const std::string& folder, const std::string& name) {
  // The separator is added even without a folder.
  const std::string list_path = folder + "/" + name + ".snd";
  PakIFStream stream(list_path.c_str());
  if (!stream.is_open()) return;
  throw_on_failure(stream);
  read_sound_list(stream, animation);
  for (const std::shared_ptr<Animation::SoundInfo>& sound : animation.sounds)
    if (sound) find_sound_files(*sound, folder, list_path);
  stream.close();
}

void add_once(std::vector<std::shared_ptr<Loom::Image>>& list, std::unordered_set<const Loom::Image*>& seen,
              const std::shared_ptr<Loom::Image>& image) {
  if (image && seen.insert(image.get()).second) list.push_back(image);
}

void add_map_images(std::vector<std::shared_ptr<Loom::Image>>& list, std::unordered_set<const Loom::Image*>& seen,
                    const Map& map) {
  add_once(list, seen, map.texture());
  for (const Map::ImagePtr& image : map.frame_images()) add_once(list, seen, image);
}

}  // namespace

bool load(Animation& animation, const std::string& path, int message_mode, AnimationLoaderBase& loader) {
  if (!file_exists(path)) return false;
  PakIFStream stream(path.c_str());
  if (!stream.is_open()) return false;
  throw_on_failure(stream);

  std::string_view folder_part, name_part, extension_part;
  split_path(path, folder_part, name_part, extension_part);
  const std::string folder(folder_part);
  const std::string name(name_part);

  read_animation(stream, animation);
  animation.load_textures(loader, folder.empty() ? std::string() : folder + "/", message_mode);
  stream.close();

  read_sounds(animation, folder, name);
  return true;
}

std::shared_ptr<Animation> load_animation(const std::string& path, int message_mode, AnimationLoaderBase& loader) {
  auto animation = std::make_shared<Animation>();
  if (!load(*animation, path, message_mode, loader)) return nullptr;
  return animation;
}

std::shared_ptr<Animation> load_animation(const std::string& path, int message_mode) {
  DefaultAnimationLoader loader;
  return load_animation(path, message_mode, loader);
}

bool reload(Animation& animation, const std::string& path, int message_mode) {
  DefaultAnimationLoader loader;
  return load(animation, path, message_mode, loader);
}

std::vector<std::shared_ptr<Loom::Image>> textures(const Animation& animation) {
  std::vector<std::shared_ptr<Loom::Image>> list;
  std::unordered_set<const Loom::Image*> seen;
  for (const Animation::ObjectPtr& object : animation.objects) {
    if (!object) continue;
    add_map_images(list, seen, object->material().diffuse_map());
    add_map_images(list, seen, object->material().second_map());
  }
  return list;
}

}  // namespace quern::loom::a3d
