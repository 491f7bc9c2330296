// Memory images restored from two threads at once. This file also runs on its own under
// ThreadSanitizer (memory_image_tsan_project.cmake), so it needs nothing but the image itself.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/media/memory_image.h"

using Loom::MemoryImage;

TEST(MemoryImageThreads, TwoThreadsRestoreOnce) {
  constexpr int kSide = 256;
  std::vector<uint32_t> pixels(kSide * kSide);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t((i / 7) % 5) * 0x204060u;
  MemoryImage image(nullptr);
  image.SetBits(pixels.data(), kSide, kSide, true);
  image.PurgeBits();
  ASSERT_EQ(image.mBits, nullptr);
  const int restores = MemoryImage::RestoreCount();

  std::atomic<int> ready{0};
  uint32_t* seen[2] = {};
  auto restore = [&](int i) {
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();
    seen[i] = image.GetBits();
  };
  std::thread a(restore, 0);
  std::thread b(restore, 1);
  a.join();
  b.join();

  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(MemoryImage::RestoreCount(), restores + 1);
  EXPECT_EQ(std::vector<uint32_t>(seen[0], seen[0] + pixels.size()), pixels);
  EXPECT_EQ(seen[0][pixels.size()], MemoryImage::kGuardWord);
}
