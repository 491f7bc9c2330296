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

  // A resource a manifest declared takes the object as its loaded one.
  void add_font(const std::string& id, const std::shared_ptr<Loom::Font>& font) {
    if (!mFonts.count(id)) {
      mFonts[id] = new FontRes;
      mFonts[id]->mId = id;
    }
    static_cast<FontRes*>(mFonts[id])->mFont = font;
  }
  void add_image(const std::string& id, const std::shared_ptr<Loom::Image>& image) {
    if (!mImages.count(id)) {
      mImages[id] = new ImageRes;
      mImages[id]->mId = id;
    }
    static_cast<ImageRes*>(mImages[id])->mImage = image;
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
