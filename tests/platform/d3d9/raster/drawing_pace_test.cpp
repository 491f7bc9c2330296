// When frames are worth the drawing threads: a share of the program's time worked, over windows
// of its clock, with a lower share to stop lending than to start again.
#include "platform/d3d9/raster/drawing_pace.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::d3d9::DrawingPace;

constexpr int64_t kMs = 1000000;

struct Reading {
  uint64_t now_ms;
  int64_t work_ns;  // so far
  bool lend;        // afterwards
};

TEST(DrawingPace, LendsWhileDrawingKeepsTheProgramBusy) {
  const struct {
    const char* what;
    std::vector<Reading> readings;
  } cases[] = {
      {"not lent until a whole window is seen", {{0, 0, false}, {50, 40 * kMs, false}, {99, 80 * kMs, false}}},
      {"a busy window lends", {{0, 0, false}, {100, 50 * kMs, true}}},
      {"below the lending share, not lent", {{0, 0, false}, {100, 49 * kMs, false}}},
      {"a window at the keeping share keeps them",
       {{0, 0, false}, {100, 60 * kMs, true}, {200, 80 * kMs, true}, {300, 99 * kMs, false}}},
      {"back only at the lending share",
       {{0, 0, false}, {100, 60 * kMs, true}, {200, 61 * kMs, false}, {300, 101 * kMs, false},
        {400, 151 * kMs, true}}},
      {"filling on several threads counts each", {{0, 0, false}, {100, 300 * kMs, true}, {200, 330 * kMs, true}}},
      {"a longer window is weighed by its length", {{0, 0, false}, {1000, 450 * kMs, false}}},
      {"a clock set back starts a window",
       {{0, 0, false}, {100, 60 * kMs, true}, {10, 60 * kMs, true}, {110, 65 * kMs, false}}},
      {"fill time set back starts a window",
       {{0, 0, false}, {100, 60 * kMs, true}, {150, 0, true}, {250, 30 * kMs, true}}},
  };
  for (const auto& c : cases) {
    DrawingPace pace;
    for (const Reading& p : c.readings) {
      if (pace.due(p.now_ms)) pace.measure(p.now_ms, p.work_ns);
      EXPECT_EQ(pace.lend(), p.lend) << c.what << ", at " << p.now_ms << " ms";
    }
  }
}

}  // namespace
