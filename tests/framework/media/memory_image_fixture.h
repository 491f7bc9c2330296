#pragma once
// Memory images for the tests: one holding given pixels, without an owner application unless
// one is given, its pixels read back, and expected pixels as a background with a few set.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/recording_services.h"

namespace media_test {

struct Loose : Loom::MemoryImage {
  Loose(const std::vector<uint32_t>& pixels, int width, int height, Loom::LoomAppBase* app = nullptr)
      : MemoryImage(app) {
    SetBits(pixels.data(), width, height, true);
  }
};

inline std::vector<uint32_t> Bits(Loom::MemoryImage& image) {
  const uint32_t* bits = image.GetBits();
  return std::vector<uint32_t>(bits, bits + size_t(image.GetWidth()) * image.GetHeight());
}

// The pixels of a w x h image of background with the listed pixels set.
struct Plot {
  int x, y;
  uint32_t pixel;
};

inline std::vector<uint32_t> Expected(int w, int h, uint32_t background, const std::vector<Plot>& plots) {
  std::vector<uint32_t> pixels(size_t(w) * h, background);
  for (const Plot& p : plots) pixels[size_t(p.y) * w + p.x] = p.pixel;
  return pixels;
}

// The additive operations read the owning application's add-clamp table.
class WithApp : public ::testing::Test {
protected:
  void SetUp() override {
    app_test::InstallRecordingServices();
    app = std::make_unique<Loom::LoomAppBase>();
  }
  void TearDown() override {
    app.reset();
    app_test::RemoveServices();
  }
  std::unique_ptr<Loom::LoomAppBase> app;
};

}  // namespace media_test
