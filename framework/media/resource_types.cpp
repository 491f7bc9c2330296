/*
 * Loads images and fonts from disk for the makers' resource layer and refreshes them in place. A
 * resource builds its object in its constructor, leaves the pointer null when that fails, and may
 * set up watchers whose callbacks refill the same object, so holders of the shared pointer see the
 * new content. Look-ups by path go through CurrentApp, while MakersResourceManager asks its
 * resource layer by type name and unwraps the result.
 */
#include "framework/media/resource_types.h"

#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/image_font.h"
#include "framework/media/memory_image.h"
#include "framework/media/shared_image_cache.h"
#include "framework/shell/loom_app_base.h"

namespace Loom {

namespace {

// Called after both SetBits calls, so a reloaded image follows the application's purge setting at
// that moment, not the one from its first load.
void ApplyPurgeSetting(MemoryImage& image) {
  if (CurrentApp && CurrentApp->mPurgeImageBits) image.PurgeBits();
  else image.mPurgeWish = false;
}

}  // namespace

ResourceFont::ResourceFont(const std::string& path, const std::string& options) : Resource(path, options) {
  // A missing file leaves mFont null, which is_empty reports, and the watcher without a path or
  // callback.
  if (!ImageCodecs::FileExists(path)) return;
  mFont = std::make_shared<ImageFont>(CurrentApp, path);
  mWatcher.SetPath(path);
  mWatcher.SetCallback([this] { FontChanged_(); });
}

uint32_t ResourceFont::memory_size() { return mFont ? static_cast<uint32_t>(mFont->GetMemorySize()) : 0; }

void ResourceFont::FontChanged_() {
  auto* font = dynamic_cast<ImageFont*>(mFont.get());
  if (!font) return;
  font->Reload();
  notify_reloaded();
}

ResourceImage::ResourceImage(const std::string& path, const std::string& options) : Resource(path, options) {
  if (std::shared_ptr<MemoryImage> linked = SharedImageCache::Get().GetLinkedImage(path, true)) {
    mImage = linked;
    return;
  }
  std::unique_ptr<ImageCodecs::Image> decoded(ImageCodecs::LoadImageFile(path, true));
  if (!decoded) return;
  auto image = std::make_shared<MemoryImage>();
  image->mPath = path;
  image->SetBits(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight(), true);
  ApplyPurgeSetting(*image);
  mImage = image;

  // Colour and alpha can come from separate files, so each gets a watcher; a change in either
  // decodes the whole image again.
  ImageCodecs::ImageFileNames files = ImageCodecs::ResolveImageFiles(path, true);
  mColorWatcher.SetPath(files.colorFile);
  mAlphaWatcher.SetPath(files.alphaFile);
  mColorWatcher.SetCallback([this] { ReloadImage(); });
  mAlphaWatcher.SetCallback([this] { ReloadImage(); });
}

uint32_t ResourceImage::memory_size() { return mImage ? static_cast<uint32_t>(mImage->GetMemorySize()) : 0; }

void ResourceImage::reload() {
  mColorWatcher.Check();
  mAlphaWatcher.Check();
}

void ResourceImage::ReloadImage() {
  auto* image = dynamic_cast<MemoryImage*>(mImage.get());
  // An image cut from an atlas takes its pixels from the parent, so it isn't refilled here. A
  // failed decode below keeps the old pixels and sends no notice.
  if (!image || image->GetAtlasParent()) return;
  std::unique_ptr<ImageCodecs::Image> decoded(ImageCodecs::LoadImageFile(name, true));
  if (!decoded) return;
  image->SetBits(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight(), true);
  ApplyPurgeSetting(*image);
  notify_reloaded();
}

std::shared_ptr<Image> GetResourceImage(const std::string& path) {
  if (!CurrentApp) return nullptr;
  return CurrentApp->LookupImage(path);
}

std::shared_ptr<Font> GetResourceFont(const std::string& path) {
  if (!CurrentApp) return nullptr;
  return CurrentApp->LookupFont(path);
}

std::shared_ptr<Image> MakersResourceManager::LoadImageResource(const std::string& name) {
  // The cast yields null for a missing resource as well as for one of another type.
  auto resource = std::dynamic_pointer_cast<ResourceImage>(mResources->do_load(ResourceImage::GetTypeName(), name, ""));
  return resource ? resource->mImage : nullptr;
}

std::shared_ptr<Font> MakersResourceManager::LoadFontResource(const std::string& name) {
  auto resource = std::dynamic_pointer_cast<ResourceFont>(mResources->do_load(ResourceFont::GetTypeName(), name, ""));
  return resource ? resource->mFont : nullptr;
}

// A type that matches neither name registers nothing.
void MakersResourceManager::RegisterFrameworkLoader(const std::string& type) {
  if (type == ResourceImage::GetTypeName()) mResources->register_loader(type, std::make_shared<ResourceImageLoader>());
  else if (type == ResourceFont::GetTypeName()) mResources->register_loader(type, std::make_shared<ResourceFontLoader>());
}

}  // namespace Loom
