// SDL2 audio under the dummy driver: the device thread pulls the mix in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/testing/audio.h"

namespace {

namespace ta = platform::testing::audio;

TEST(SdlOutputTest, OpensPullsFramesAndCloses) {
  ta::reset();
  ASSERT_TRUE(ta::select_output("sdl"));
  EXPECT_EQ(ta::output_name(), "sdl");
  const uint64_t before = ta::frames_mixed();
  // The dummy driver pulls a 1024-frame block about every 23 ms.
  for (int i = 0; i < 200 && ta::frames_mixed() < before + 4096; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(ta::frames_mixed(), before + 4096);
  EXPECT_EQ((ta::frames_mixed() - before) % 1024, 0u);
  ASSERT_TRUE(ta::select_output("null"));
  const uint64_t after = ta::frames_mixed();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ta::frames_mixed(), after);  // the device is closed: nothing pulls any more
  EXPECT_EQ(ta::output_name(), "null");
}

}  // namespace
