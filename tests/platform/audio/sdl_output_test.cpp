// SDL2 audio under the dummy driver: the device thread pulls the mix in real time.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/testing/audio.h"
#include "support/wait.h"

namespace {

namespace ta = platform::testing::audio;

// The ids of this process's threads.
std::set<std::string> sdl_output_threads() {
  std::set<std::string> ids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(task.path().filename().string());
  return ids;
}

TEST(SdlOutputTest, OpensPullsFramesAndCloses) {
  ta::reset();
  const std::set<std::string> without_device = sdl_output_threads();
  ASSERT_TRUE(ta::select_output("sdl"));
  EXPECT_EQ(ta::output_name(), "sdl");
  EXPECT_GT(sdl_output_threads().size(), without_device.size()) << "no device thread";
  const uint64_t before = ta::frames_mixed();
  // The dummy driver pulls a 1024-frame block about every 23 ms.
  EXPECT_TRUE(test_support::eventually([&] { return ta::frames_mixed() >= before + 4096; }));
  EXPECT_EQ((ta::frames_mixed() - before) % 1024, 0u);
  ASSERT_TRUE(ta::select_output("null"));
  const uint64_t after = ta::frames_mixed();
  // The device is closed and its thread gone: nothing pulls any more.
  EXPECT_EQ(sdl_output_threads(), without_device);
  EXPECT_EQ(ta::frames_mixed(), after);
  EXPECT_EQ(ta::output_name(), "null");
}

}  // namespace
