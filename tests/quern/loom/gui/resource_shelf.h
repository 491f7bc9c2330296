#pragma once
// A framework resource manager whose images and fonts are placed in it as loaded, with no file
// behind them (manifest images load as blank ones, unless named "missing"), and a language skin over one holding the font "font.title".
#include <memory>
#include <string>

#include "framework/media/font.h"
#include "framework/media/memory_image.h"
#include "framework/media/resource_manager.h"

namespace test_support {

class NamedFont : public Loom::Font {
 public:
  Loom::Font* Clone() override { return new NamedFont; }
};

class ResourceShelf : public Loom::ResourceManager {
 public:
  ResourceShelf() : Loom::ResourceManager(nullptr) {}

  void add_font(const std::string& id, const std::shared_ptr<Loom::Font>& font) {
    auto* resource = new FontRes;
    resource->mId = id;
    resource->mFont = font;
    mFonts[id] = resource;
  }
  void add_image(const std::string& id, const std::shared_ptr<Loom::Image>& image) {
    auto* resource = new ImageRes;
    resource->mId = id;
    resource->mImage = image;
    mImages[id] = resource;
  }

  // Images declared by a manifest load as blank memory images, counted.
  int image_loads = 0;

 protected:
  bool LoadImageEntry(ImageRes* resource) override {
    // Those named "missing" go to the manager's own loader, which finds no application to ask.
    if (resource->mPath.find("missing") != std::string::npos) return Loom::ResourceManager::LoadImageEntry(resource);
    ++image_loads;
    resource->mImage = std::make_shared<Loom::MemoryImage>(nullptr);
    return true;
  }
};

// The font of "font.title"; the first call makes the language skin over a shelf holding it.
std::shared_ptr<Loom::Font> title_font();

}  // namespace test_support
