// The process-wide system-font cache: one font per face and size until the cache is emptied.
#include "src/quern/loom/gui/sys_font_cache.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/media/sys_font.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/recording_services.h"

namespace {

// The cache is a single process-wide object, so the test fills it under an application of its own
// and empties it again before that application goes.
TEST(SysFontCacheTest, OneFontPerFaceAndSizeUntilCleared) {
  app_test::InstallRecordingServices();
  auto app = std::make_unique<Loom::LoomAppBase>();
  SysFontCache& cache = SysFontCache::instance();
  std::shared_ptr<Loom::SysFont> courier = cache.font("Courier New", 12);
  ASSERT_NE(courier, nullptr);
  EXPECT_EQ(cache.font("Courier New", 12), courier);
  EXPECT_NE(cache.font("Courier New", 14), courier);
  EXPECT_NE(cache.font("Arial", 12), courier);
  cache.clear();
  // The old font is still held by courier, so a new one cannot land at its address and compare
  // equal by chance.
  EXPECT_NE(cache.font("Courier New", 12), courier);
  cache.clear();
  app.reset();
  app_test::RemoveServices();
}

}  // namespace
