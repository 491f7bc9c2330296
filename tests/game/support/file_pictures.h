#pragma once
// A makers' resource manager that decodes pictures by path from the current folder, once each,
// and has no fonts: the game's test bed and the farm fuzz entries read their data roots with it.
#include <map>
#include <memory>
#include <string>

#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/memory_image.h"
#include "framework/shell/app_services.h"

namespace game_test {

class FilePictures : public Loom::AppMakersResourceManager {
 public:
  void RegisterFrameworkLoader(const std::string&) override {}
  std::shared_ptr<Loom::Image> LoadImageResource(const std::string& name) override {
    auto kept = images_.find(name);
    if (kept != images_.end()) return kept->second;
    std::unique_ptr<ImageCodecs::Image> decoded(ImageCodecs::LoadImageFile(name, false));
    if (!decoded) return nullptr;
    auto image = std::make_shared<Loom::MemoryImage>();
    image->mPath = name;
    image->SetBits(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight(), true);
    images_[name] = image;
    return image;
  }
  std::shared_ptr<Loom::Font> LoadFontResource(const std::string&) override { return nullptr; }

 private:
  std::map<std::string, std::shared_ptr<Loom::Image>> images_;
};

}  // namespace game_test
