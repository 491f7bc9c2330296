#include "animation/texture_cache.h"

#include <map>
#include <memory>
#include <string>

#include "q/critical_section.h"

namespace Loom {
class Image;
}

namespace quern::loom::a3d {

namespace {

struct TextureCache {
  // The loader thread of the grouped resource manager fills it too.
  quern::CriticalSection lock;
  std::map<std::string, std::weak_ptr<Loom::Image>> entries;
};

TextureCache& texture_cache() {
  static TextureCache cache;
  return cache;
}

}  // namespace

void clear_texture_cache() {
  TextureCache& cache = texture_cache();
  quern::ScopedLock guard(cache.lock);
  cache.entries.clear();
}

}  // namespace quern::loom::a3d
