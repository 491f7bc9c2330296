#pragma once
// Font descriptors written as UTF-16 files, and an application whose resource manager finds the
// images a test registers by name.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "framework/shell/loom_app_base.h"
#include "framework/shell/recording_services.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "support/recording_image.h"
#include "support/scratch_folder.h"

namespace font_test {

// The images tests register, by resource name; every lookup is counted.
struct ImageShelf {
  std::map<std::string, std::shared_ptr<Loom::Image>> images;
  std::map<std::string, int> lookups;
};

class ShelfResources : public Loom::AppMakersResourceManager {
public:
  explicit ShelfResources(ImageShelf* shelf) : mShelf(shelf) {}
  void RegisterFrameworkLoader(const std::string&) override {}
  std::shared_ptr<Loom::Image> LoadImageResource(const std::string& name) override {
    ++mShelf->lookups[name];
    auto it = mShelf->images.find(name);
    return it == mShelf->images.end() ? nullptr : it->second;
  }

private:
  ImageShelf* mShelf;
};

inline std::string Utf16Le(const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t u : platform::wide_to_utf16(text)) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

class FontFixture : public ::testing::Test {
protected:
  void SetUp() override {
    app_test::InstallRecordingServices();
    Loom::GetAppServiceFactories().makersResourceManager = [this] { return std::make_unique<ShelfResources>(&shelf); };
    app = std::make_unique<Loom::LoomAppBase>();
    app->CreateResourceManager();
    platform::clear_message_box_log();
  }
  void TearDown() override {
    app.reset();
    app_test::RemoveServices();
    platform::clear_message_box_log();
  }

  // A recording image of that size, found under that resource name.
  test_support::RecordingImage* Register(const std::string& name, int width, int height) {
    auto image = std::make_shared<test_support::RecordingImage>(width, height, name);
    shelf.images[name] = image;
    return image.get();
  }

  // Writes the descriptor as UTF-16 under the name and gives its path.
  std::string WriteDescriptor(const std::wstring& text, const std::string& name = "font.txt") {
    const std::string path = folder / name;
    std::ofstream(path, std::ios::binary) << Utf16Le(text);
    return path;
  }

  test_support::ScratchFolder folder;
  ImageShelf shelf;
  std::unique_ptr<Loom::LoomAppBase> app;
};

}  // namespace font_test
