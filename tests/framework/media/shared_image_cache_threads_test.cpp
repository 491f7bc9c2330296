// Loader threads asking the shared image cache for linked images at once. This file also runs
// under ThreadSanitizer (memory_image_tsan_project.cmake) with the file reads stubbed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/media/memory_image.h"
#include "framework/media/shared_image_cache.h"
#include "support/scratch_folder.h"

namespace {

// A 64 by 64 32-bit TGA.
void WriteAtlas(const std::string& path) {
  std::vector<char> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 64, 0, 32, 8};
  file.resize(file.size() + 64 * 64 * 4, '\x7f');
  std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
}

TEST(SharedImageCacheThreads, LoaderThreadsShareTheCache) {
  test_support::ScratchFolder folder;
  WriteAtlas(folder / "atlas.tga");
  std::ofstream(folder / "a.ilnk", std::ios::binary) << "texture=atlas.tga\r\nrect=0,32,64,16\r\n";
  std::ofstream(folder / "b.ilnk", std::ios::binary) << "texture=atlas.tga\r\nrect=8,0,4,4\r\n";
  Loom::SharedImageCache& cache = Loom::SharedImageCache::Get();
  cache.Clear();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&folder, &cache, t] {
      for (int i = 0; i < 20; ++i) {
        auto image = cache.GetLinkedImage(folder / (t % 2 ? "a.png" : "b.png"), false);
        EXPECT_TRUE(image);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(cache.GetUseCount(folder / "atlas.tga"), 0);
  cache.Clear();
}

}  // namespace
