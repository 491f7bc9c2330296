/*
 * Turns a folder and a texture name into one normalised key, then hands out the image still held
 * under that key or asks the loader for it. The map stores weak pointers, so an image lives only
 * as long as somebody outside holds it. Lookup, insertion and clearing share one lock, which is
 * free while the loader runs.
 */
#include "animation/texture_cache.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "framework/shell/loom_app_base.h"
#include "framework/shell/string_utils.h"
#include "platform/message_box.h"
#include "q/critical_section.h"
#include "q/log.h"

namespace quern::loom::a3d {

namespace {

struct TextureCache {
  // The loader thread of the grouped resource manager fills it too.
  quern::CriticalSection lock;
  // An entry whose image has died stays in the map as an expired pointer until the same key is
  // loaded again or the cache is cleared.
  std::map<std::string, std::weak_ptr<Loom::Image>> entries;
};

TextureCache& texture_cache() {
  // Never destroyed: images may be released by static destructors after it would be.
  static TextureCache* cache = new TextureCache;
  return *cache;
}

std::string normalised(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return Loom::ToLowerNarrow(text);
}

void report_missing(const std::string& path, int message_mode) {
  const std::string text = "File :" + path + " not found!";
  if (message_mode == texture_message_box) {
    MessageBoxA(nullptr, text.c_str(), "Error", MB_OK);
  } else if (message_mode == texture_message_log) {
    log_info.record_named("animationA3d", 0) << text << std::endl;
  }
}

}  // namespace

std::shared_ptr<Loom::Image> DefaultAnimationLoader::load_image(const std::string& path) {
  if (!Loom::CurrentApp) return nullptr;
  return Loom::CurrentApp->LookupImage(path);
}

std::shared_ptr<Loom::Image> get_texture(const std::string& name, const std::string& folder,
                                         AnimationLoaderBase& loader, int message_mode) {
  std::string stem = normalised(name);
  std::string dir = normalised(folder);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  if (stem.empty()) return nullptr;
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos) stem.erase(dot);
  // Folder "Maps\Stone" and name "Brick.PNG" give "maps/stone/brick", so spellings that differ in
  // case, slashes or extension share one entry.
  const std::string key = dir + stem;

  TextureCache& cache = texture_cache();
  {
    quern::ScopedLock guard(cache.lock);
    auto found = cache.entries.find(key);
    if (found != cache.entries.end()) {
      if (std::shared_ptr<Loom::Image> held = found->second.lock()) return held;
    }
  }
  // Outside the lock: a load may take long, and may itself look textures up.
  std::shared_ptr<Loom::Image> image = loader.load_image(key);
  // A failure is not remembered: the next call for this key asks the loader, and reports, again.
  if (!image) {
    report_missing(key, message_mode);
    return nullptr;
  }
  quern::ScopedLock guard(cache.lock);
  cache.entries[key] = image;
  return image;
}

void clear_texture_cache() {
  TextureCache& cache = texture_cache();
  quern::ScopedLock guard(cache.lock);
  cache.entries.clear();
}

}  // namespace quern::loom::a3d
