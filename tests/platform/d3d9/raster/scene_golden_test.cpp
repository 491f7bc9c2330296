// Scenes through the device against their goldens; the same scenes at other thread counts, drawn
// one draw at a time instead of as one frame, and with the specialised spans off must give the
// same bytes.
#include <gtest/gtest.h>

#include "../golden.h"
#include "scene_fixture.h"

namespace {

using raster_scene::Scene;

class SceneTest : public ::testing::TestWithParam<Scene> {};

TEST_P(SceneTest, MatchesGolden) {
  const Scene& s = GetParam();
  const platform::testing::d3d::Pixels p = raster_scene::render(s, 1);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_RASTER_GOLDEN_DIR, s.name, p, s.target == D3DFMT_A8R8G8B8));
}

TEST_P(SceneTest, SameBytesForAnyThreadCount) {
  const Scene& s = GetParam();
  const auto one = raster_scene::render(s, 1);
  for (int threads : {2, 7}) {
    const auto many = raster_scene::render(s, threads);
    EXPECT_EQ(one.argb, many.argb) << threads << " threads";
  }
}

TEST_P(SceneTest, AFrameDrawsTheSameBytesAsItsDrawsOneAtATime) {
  const Scene& s = GetParam();
  const auto frame = raster_scene::render(s, 3);
  for (int threads : {1, 4}) {
    const auto one_at_a_time = raster_scene::render(s, threads, true, false);
    EXPECT_EQ(frame.argb, one_at_a_time.argb) << threads << " threads";
  }
}

TEST_P(SceneTest, SpecialisedSpansAgreeWithTheGenericPath) {
  const Scene& s = GetParam();
  EXPECT_EQ(raster_scene::render(s, 1, true).argb, raster_scene::render(s, 1, false).argb);
}

INSTANTIATE_TEST_SUITE_P(Raster, SceneTest, ::testing::ValuesIn(raster_scene::scenes()),
                         [](const ::testing::TestParamInfo<Scene>& info) { return info.param.name; });

}  // namespace
