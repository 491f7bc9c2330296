#pragma once
// Video image tests: an application object (for the frame statistics), the virtual clock, a
// scratch folder for the video files, and a pak store whose reads take virtual time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/pak_store.h"
#include "framework/shell/recording_services.h"
#include "platform/clock.h"
#include "support/scratch_folder.h"
#include "win32/handles.h"
#include "win32/mapping.h"

namespace video_test {

// Every read moves the virtual clock by readMs, so decoding takes measurable time.
class SlowStore : public PakStore {
public:
  int FRead(void* buffer, int element_size, int count, PFILE* f) override {
    platform::clock::advance_ms(readMs);
    return PakStore::FRead(buffer, element_size, count, f);
  }
  uint64_t readMs = 0;
};

// Makes the store the process's one for the object's life.
class PublishedStore {
public:
  explicit PublishedStore(PakStore* store) {
    const std::string name = "gPakStoreP_" + std::to_string(GetCurrentProcessId());
    block_ = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (block_) slot_ = static_cast<PakStore**>(MapViewOfFile(block_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (slot_) {
      previous_ = *slot_;
      *slot_ = store;
    }
  }
  ~PublishedStore() {
    if (slot_) {
      *slot_ = previous_;
      UnmapViewOfFile(slot_);
    }
    if (block_) CloseHandle(block_);
  }
  bool ok() const { return slot_ != nullptr; }

private:
  HANDLE block_ = nullptr;
  PakStore** slot_ = nullptr;
  PakStore* previous_ = nullptr;
};

struct Rgba {
  int r, g, b, a;
};

// Opaque white alone, for ColourOf.
inline const Rgba kWhite[] = {{255, 255, 255, 255}};

inline Rgba PixelAt(Loom::MemoryImage& image, int x, int y) {
  const uint32_t p = image.GetBits()[size_t(y) * image.GetWidth() + x];
  return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF), int(p >> 24)};
}

// Which of the expected colours every pixel shows within the tolerance (the codecs are lossy),
// with the alpha asked for; -1 when the pixels differ or none fits.
template <size_t N>
int ColourOf(Loom::MemoryImage& image, const Rgba (&expected)[N], int alpha = 255, int tolerance = 6) {
  int found = -1;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      const Rgba p = PixelAt(image, x, y);
      if (std::abs(p.a - alpha) > tolerance) return -1;
      int match = -1;
      for (size_t k = 0; k < N; ++k) {
        if (std::abs(p.r - expected[k].r) <= tolerance && std::abs(p.g - expected[k].g) <= tolerance &&
            std::abs(p.b - expected[k].b) <= tolerance)
          match = int(k);
      }
      if (match < 0 || (found >= 0 && match != found)) return -1;
      found = match;
    }
  }
  return found;
}

class VideoTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::clock::set_virtual(1000);
    app_test::InstallRecordingServices();
    app = std::make_unique<Loom::LoomAppBase>();
    ASSERT_FALSE(scratch.path().empty());
  }
  void TearDown() override {
    app.reset();
    app_test::RemoveServices();
    platform::clock::set_real();
  }

  std::string Put(const std::string& name, const std::string& bytes) {
    const std::string path = scratch / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }

  std::unique_ptr<Loom::LoomAppBase> app;
  test_support::ScratchFolder scratch{"fh-video"};
};

}  // namespace video_test
