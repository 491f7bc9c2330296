// The skin's resources by file path and by node, each kept in a cache of its own so a file
// loads once per skin. Image, animation and frame-table loads hold a process-wide lock of their
// kind from lookup to store, so two threads never load one path at once; the locks are
// re-entrant.
#include <map>
#include <memory>

#include "animation/animation_playback.h"

#include "framework/media/asset_misses.h"
#include "framework/media/memory_image.h"
#include "framework/media/resource_manager.h"
#include "framework/media/resource_types.h"
#include "framework/shell/string_utils.h"
#include "q/critical_section.h"
#include "q/file.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/animation_data.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/paths.h"
#include "src/quern/loom/resource_a3d.h"
#include "src/quern/loom/utils.h"

namespace quern::loom {

namespace {

// Made before start-up, shared by both skins; the image lock also guards emptying the fonts.
CriticalSection image_lock;
CriticalSection animation_lock;
CriticalSection frame_table_lock;

// "\" becomes "/", then ASCII letters are lowered, so both spellings of a font file meet.
std::string font_key(const std::string& path) {
  std::string key = path;
  for (char& c : key)
    if (c == '\\') c = '/';
  return Loom::ToLowerNarrow(key);
}

// The cache entry for the path, else the language's local file, else the path itself. A failure
// is kept too: the path is not tried again until the cache is emptied.
template <class T, class Load>
std::shared_ptr<T> cached_load(std::map<std::string, std::shared_ptr<T>>& cache, const std::string& path,
                               bool no_cache, Load load) {
  auto cached = cache.find(path);
  if (cached != cache.end()) {
    ScopeProfiler found("exists in cache");
    return cached->second;
  }
  std::shared_ptr<T> loaded;
  {
    ScopeProfiler local("load by resource_local_path");
    loaded = load(resource_local_path(path));
  }
  if (!loaded) {
    ScopeProfiler original("load by orig path");
    loaded = load(path);
  }
  if (!no_cache) cache[path] = loaded;
  return loaded;
}

}  // namespace

std::shared_ptr<Loom::Image> Skin::get_image(const std::string& path, bool no_cache) {
  ScopeProfiler scope("Skin::get_image");
  ScopedLock guard(image_lock);
  std::shared_ptr<Loom::Image> image =
      cached_load(images_, path, no_cache, [](const std::string& p) { return Loom::GetResourceImage(p); });
  if (!image) Loom::ReportAssetMiss(Loom::AssetMissKind::Image, path);
  return image;
}

std::shared_ptr<a3d::Animation> Skin::get_a3d_animation(const std::string& path, bool no_cache) {
  ScopeProfiler scope("Skin::get_a3d_animation");
  ScopedLock guard(animation_lock);
  return cached_load(animations_, path, no_cache, load_a3d_animation);
}

std::shared_ptr<Loom::Image> Skin::load_image(const std::string& path, bool no_cache) {
  return get_image(path, no_cache);
}

bool Skin::image_cached(const std::string& path) {
  ScopedLock guard(image_lock);
  return images_.count(path) > 0;
}

std::shared_ptr<Loom::Font> Skin::get_font(const std::string& path, bool no_cache) {
  const std::string key = font_key(path);
  if (key.empty()) return nullptr;
  auto cached = fonts_.find(resource_local_path(key));
  if (cached == fonts_.end()) cached = fonts_.find(key);
  if (cached != fonts_.end()) return cached->second;
  std::shared_ptr<Loom::Font> font = Loom::GetResourceFont(key);
  if (!font) Loom::ReportAssetMiss(Loom::AssetMissKind::Font, path);
  if (font && !no_cache) fonts_[key] = font;
  return font;
}

ParticleSettings Skin::particle_settings(const std::string& node) {
  ParticleSettings settings;
  read_particle_settings(data_folder() + value(node, "psi", ""), settings);
  // The file stores these a hundred times larger.
  for (float* f : {&settings.speed_min, &settings.speed_max, &settings.gravity_min, &settings.gravity_max,
                   &settings.radial_min, &settings.radial_max, &settings.tangential_min, &settings.tangential_max})
    *f /= 100;
  return settings;
}

std::shared_ptr<Loom::Image> Skin::image_at(const std::string& node, bool no_cache) {
  return image_at(node, PathPlaceholderMap(), no_cache);
}

std::shared_ptr<Loom::Image> Skin::image_at(const std::string& node, const PathPlaceholderMap& placeholders,
                                            bool no_cache) {
  std::string text = value(node, "path", "");
  if (text.empty()) return nullptr;
  placeholders.apply(text);
  return get_image(data_folder() + text, no_cache);
}

boost::shared_ptr<a3d::AnimationRender> Skin::animation_render(const std::string& node) {
  return animation_render(node, PathPlaceholderMap());
}

boost::shared_ptr<a3d::AnimationRender> Skin::animation_render(const std::string& node,
                                                               const PathPlaceholderMap& placeholders) {
  boost::shared_ptr<a3d::AnimationRender> render(new a3d::AnimationRender);
  std::string text = value(node, "path", "");
  if (text.empty()) return render;
  placeholders.apply(text);
  // Each render gets the animation straight from the loader, not through the skin's cache.
  if (std::shared_ptr<a3d::Animation> animation = load_a3d_animation(data_folder() + text))
    render->set_animation(animation);
  return render;
}

std::shared_ptr<Loom::Font> Skin::font_at(const std::string& node) {
  const std::string id = value(node, "id", "");
  return id.empty() ? nullptr : font(id);
}

void Skin::cache_resource_fonts() {
  if (!resources_) return;
  for (const auto& entry : resources_->GetFonts()) {
    const auto* resource = static_cast<const Loom::ResourceManager::FontRes*>(entry.second);
    if (resource->mFont) fonts_[font_key(resource->mPath)] = resource->mFont;
  }
}

void Skin::cache_loaded_images() {
  if (!resources_) return;
  ScopedLock guard(image_lock);
  for (const auto& entry : resources_->GetImages()) {
    const auto* resource = static_cast<const Loom::ResourceManager::ImageRes*>(entry.second);
    if (!resource->mImage) continue;
    std::string key = resource->mPath;
    for (char& c : key)
      if (c == '\\') c = '/';
    images_[key] = resource->mImage;
  }
}

std::shared_ptr<AnimationData> Skin::anim_dat_(const std::string& image_path) {
  const std::string table = folder_of(image_path) + file_stem(image_path) + "_anim.dat";
  auto data = std::make_shared<AnimationOptimizedData>();
  if (!data->load(table)) return nullptr;
  return data;
}

std::shared_ptr<AnimationData> Skin::animation_data(Loom::MemoryImage* image, bool no_cache) {
  if (!image) return nullptr;
  ScopedLock guard(frame_table_lock);
  const std::string& path = image->mPath;
  // An image made in memory has no table of its own and nothing to key one by.
  if (path.empty()) return std::make_shared<AnimationRegularData>(*image);
  auto cached = frame_tables_.find(path);
  if (cached != frame_tables_.end()) return cached->second;
  std::shared_ptr<AnimationData> data = anim_dat_(path);
  if (!data) data = std::make_shared<AnimationRegularData>(*image);
  if (!no_cache) frame_tables_[path] = data;
  return data;
}

std::shared_ptr<AnimationData> Skin::animation_data(const std::string& path, bool no_cache) {
  ScopedLock guard(frame_table_lock);
  auto cached = frame_tables_.find(path);
  if (cached != frame_tables_.end()) return cached->second;
  if (std::shared_ptr<AnimationData> data = anim_dat_(path)) {
    if (!no_cache) frame_tables_[path] = data;
    return data;
  }
  std::shared_ptr<Loom::Image> image = get_image(path, true);
  auto* memory = dynamic_cast<Loom::MemoryImage*>(image.get());
  return memory ? animation_data(memory, no_cache) : nullptr;
}

std::shared_ptr<AnimationData> Skin::animation_data(const std::string& path, const math::Dimensions2<int>& size,
                                                    const math::Dimensions2<int>& grid, bool no_cache) {
  ScopedLock guard(frame_table_lock);
  auto cached = frame_tables_.find(path);
  if (cached != frame_tables_.end()) return cached->second;
  std::shared_ptr<AnimationData> data;
  if (!path.empty()) data = anim_dat_(path);
  if (!data) data = std::make_shared<AnimationRegularData>(size, grid);
  if (!no_cache && !path.empty()) frame_tables_[path] = data;
  return data;
}

void Skin::clear_image_cache() {
  ScopedLock guard(image_lock);
  images_.clear();
}

void Skin::clear_font_cache() {
  ScopedLock guard(image_lock);
  fonts_.clear();
}

void Skin::clear_a3d_cache() {
  ScopedLock guard(animation_lock);
  animations_.clear();
}

}  // namespace quern::loom
