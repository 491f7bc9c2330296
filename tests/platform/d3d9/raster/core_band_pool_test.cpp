// The strip pool: every strip of every draw is filled exactly once, by whichever thread claims
// it, however the draws follow each other.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/d3d9/raster/soft/band_pool.h"

namespace {

using platform::d3d9::soft::BandPool;

TEST(RasterBandPool, EveryStripOnceAcrossManyDraws) {
  for (int threads : {1, 2, 7}) {
    BandPool pool(threads);
    EXPECT_EQ(pool.size(), threads);
    std::vector<std::atomic<int>> hits(64);
    for (int draw = 0; draw < 3000; ++draw) {
      const int strips = 1 + draw % 60;
      for (auto& h : hits) h.store(0);
      pool.run(strips, [&](int strip) { hits[strip].fetch_add(1); });
      for (int s = 0; s < 64; ++s) ASSERT_EQ(hits[s].load(), s < strips ? 1 : 0) << threads << " threads, draw " << draw;
    }
  }
}

}  // namespace
