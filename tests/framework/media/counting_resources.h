#pragma once
// The application's resource layer for tests: serves the images and fonts it is given by
// resource name and counts every lookup, found or not.
#include <map>
#include <memory>
#include <string>

#include "framework/shell/app_services.h"

namespace media_test {

class CountingResources : public Loom::AppMakersResourceManager {
public:
  void RegisterFrameworkLoader(const std::string&) override {}
  std::shared_ptr<Loom::Image> LoadImageResource(const std::string& name) override {
    ++lookups[name];
    auto it = images.find(name);
    return it == images.end() ? nullptr : it->second;
  }
  std::shared_ptr<Loom::Font> LoadFontResource(const std::string& name) override {
    ++lookups[name];
    auto it = fonts.find(name);
    return it == fonts.end() ? nullptr : it->second;
  }

  std::map<std::string, std::shared_ptr<Loom::Image>> images;
  std::map<std::string, std::shared_ptr<Loom::Font>> fonts;
  std::map<std::string, int> lookups;
};

}  // namespace media_test
