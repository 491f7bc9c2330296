// When frames are worth the drawing threads: a share of the program's time filled, over windows
// of its clock, with a lower share to stop lending than to start again.
#include "platform/d3d9/raster/drawing_pace.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::d3d9::DrawingPace;

constexpr int64_t kMs = 1000000;

struct Present {
  uint64_t now_ms;
  int64_t fill_ns;  // so far
  bool lend;        // afterwards
};

TEST(DrawingPace, LendsWhileFillingTakesMuchOfTheTime) {
  const struct {
    const char* what;
    std::vector<Present> presents;
  } cases[] = {
      {"lent until a whole window is seen", {{0, 0, true}, {50, 1 * kMs, true}, {99, 2 * kMs, true}}},
      {"a light window stops lending", {{0, 0, true}, {100, 19 * kMs, false}}},
      {"a window at the keeping share keeps it", {{0, 0, true}, {100, 20 * kMs, true}}},
      {"back only at the lending share",
       {{0, 0, true}, {100, 1 * kMs, false}, {200, 41 * kMs, false}, {300, 91 * kMs, true}}},
      {"filling on several threads counts each", {{0, 0, true}, {100, 300 * kMs, true}, {200, 330 * kMs, true}}},
      {"a longer window is weighed by its length", {{0, 0, true}, {1000, 150 * kMs, false}}},
      {"a clock set back starts a window", {{500, 0, true}, {10, 0, true}, {110, 1 * kMs, false}}},
      {"fill time set back starts a window", {{0, 50 * kMs, true}, {100, 0, true}, {200, 5 * kMs, false}}},
  };
  for (const auto& c : cases) {
    DrawingPace pace;
    for (const Present& p : c.presents) {
      pace.presented(p.now_ms, p.fill_ns);
      EXPECT_EQ(pace.lend(), p.lend) << c.what << ", at " << p.now_ms << " ms";
    }
  }
}

}  // namespace
