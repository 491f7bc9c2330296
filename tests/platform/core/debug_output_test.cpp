// The debug output reaches a terminal that reads UTF-8: the engine's narrow text, a file's name
// among it, shows as the player wrote it.
#include <gtest/gtest.h>

#include <string>

#include "win32/debug.h"

namespace {

TEST(DebugOutputTest, NarrowTextShowsOnTheErrorOutputAsUtf8) {
  platform::debug::force_debugger_present(1);
  testing::internal::CaptureStderr();
  OutputDebugStringA("\nThe game could not be saved to /home/\xC4\xE0\xED\xED\xFB\xE5 jos\x98" "00E9/0\n");
  const std::string shown = testing::internal::GetCapturedStderr();
  platform::debug::force_debugger_present(-1);
  EXPECT_EQ(shown,
            "\nThe game could not be saved to /home/\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5 jos\xC3\xA9/0\n");
}

}  // namespace
