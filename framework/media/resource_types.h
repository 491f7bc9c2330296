#pragma once
// The framework's images and fonts as resources of the makers' resource layer. Both watch their
// source files and rebuild in place when a file's write time moves; files inside pak archives
// read time 0 and never do. Linked images (".ilnk") are never watched.
#include <memory>
#include <string>

#include "framework/shell/app_services.h"
#include "q/resources/resource.h"

namespace Loom {

class Font;
class Image;

class ResourceFont : public quern::resources::Resource {
 public:
  ResourceFont(const std::string& path, const std::string& options);

  static std::string GetTypeName() { return "loom::font"; }

  uint32_t memory_size() override;
  bool is_empty() override { return !mFont; }
  bool is_in_use() override { return mFont && mFont.use_count() > 1; }
  void reload() override { mWatcher.Check(); }

  std::shared_ptr<Font> mFont;
  quern::resources::FileWatcher mWatcher;

 private:
  void FontChanged_();
};

class ResourceImage : public quern::resources::Resource {
 public:
  ResourceImage(const std::string& path, const std::string& options);

  static std::string GetTypeName() { return "loom::image"; }

  uint32_t memory_size() override;
  bool is_empty() override { return !mImage; }
  bool is_in_use() override { return !mImage || mImage.use_count() > 1; }
  void reload() override;
  // Reads the file again into the same memory image.
  virtual void ReloadImage();

  std::shared_ptr<Image> mImage;
  quern::resources::FileWatcher mColorWatcher;
  quern::resources::FileWatcher mAlphaWatcher;
};

class ResourceFontLoader : public quern::resources::ResourceLoader {
 public:
  std::shared_ptr<quern::resources::Resource> load(const std::string& path, const std::string& options) override {
    return std::make_shared<ResourceFont>(path, options);
  }
};

class ResourceImageLoader : public quern::resources::ResourceLoader {
 public:
  std::shared_ptr<quern::resources::Resource> load(const std::string& path, const std::string& options) override {
    return std::make_shared<ResourceImage>(path, options);
  }
};

// The application object's view of a makers' resource manager: registers the framework's two
// loaders and loads through them.
class MakersResourceManager : public AppMakersResourceManager {
 public:
  explicit MakersResourceManager(std::unique_ptr<quern::resources::ResourceManager> resources =
                                     std::make_unique<quern::resources::ResourceManager>())
      : mResources(std::move(resources)) {}

  void RegisterFrameworkLoader(const std::string& type) override;
  std::shared_ptr<Image> LoadImageResource(const std::string& name) override;
  std::shared_ptr<Font> LoadFontResource(const std::string& name) override;

  quern::resources::ResourceManager& GetResources() { return *mResources; }

 private:
  std::unique_ptr<quern::resources::ResourceManager> mResources;
};

// Through the application object's makers' resource manager; null without one or without data.
std::shared_ptr<Image> GetResourceImage(const std::string& path);
std::shared_ptr<Font> GetResourceFont(const std::string& path);

}  // namespace Loom
