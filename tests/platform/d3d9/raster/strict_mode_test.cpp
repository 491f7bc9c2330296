// What the rasterizer does not implement is logged once; in strict mode the draw fails instead
// of being drawn without it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/d3d9/raster/soft/diagnostics.h"
#include "scene_fixture.h"

namespace {

using namespace raster_scene;
namespace soft = platform::d3d9::soft;

// Tests share the process-wide rasterizer, sink, strict flag and record of reported features, so
// SetUp and TearDown put each of them back around every test.
class StrictModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::d3d9::set_rasterizer(std::make_shared<platform::d3d9::SoftRasterizer>(1));
    // Two tests expect the same line from operation 24. Without forgetting what was reported, the
    // one that runs second would collect nothing.
    soft::reset_reported();
    soft::set_diagnostics_sink([this](const std::string& line) { lines_.push_back(line); });
  }
  void TearDown() override {
    // The sink captures this fixture and writes to lines_, so it has to go before the fixture is
    // destroyed.
    soft::set_diagnostics_sink(nullptr);
    soft::set_strict_mode(false);
    platform::d3d9::set_rasterizer(nullptr);
  }
  std::vector<std::string> lines_;
};

// D3DTOP_DOTPRODUCT3: a stage operation the engine never sets.
constexpr DWORD kDotProduct3 = 24;
const char kLine[] = "d3d9 raster: colour operation 24 on stage 0 is not implemented";

TEST_F(StrictModeTest, UnimplementedStageOperationThrowsInStrictMode) {
  soft::set_strict_mode(true);
  SceneDevice d(16, 16, D3DFMT_A8R8G8B8);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(d->BeginScene(), D3D_OK);
  d.frame_defaults();
  d.tss(0, D3DTSS_COLOROP, kDotProduct3);
  // The second pass shows that strict mode throws on every such draw, not just on the one that
  // logs the line.
  for (int i = 0; i < 2; ++i) {
    try {
      d->SetFVF(kTlFvf);
      const std::vector<TlVertex> v = sprite(0, 0, 16, 16);
      d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), sizeof(TlVertex));
      // Reached only if the draw returned. The failure is recorded without leaving the loop, so
      // EndScene still runs.
      ADD_FAILURE() << "the draw did not fail";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("colour operation 24 on stage 0 is not implemented"), std::string::npos)
          << e.what();
    }
  }
  d->EndScene();
  EXPECT_EQ(lines_, std::vector<std::string>{kLine});  // once, however many draws
  EXPECT_EQ(d.pixels().at(8, 8), 0xFF000000u);     // nothing drawn
}

TEST_F(StrictModeTest, OutsideStrictModeTheDrawGoesOnWithoutTheFeature) {
  SceneDevice d(16, 16, D3DFMT_A8R8G8B8);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(d->BeginScene(), D3D_OK);
  d.frame_defaults();
  d.tss(0, D3DTSS_COLOROP, kDotProduct3);
  d->SetTexture(0, nullptr);
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(0, 0, 16, 16, 0xFF336699u));
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(0, 0, 16, 16, 0xFF336699u));
  d->EndScene();
  EXPECT_EQ(lines_, std::vector<std::string>{kLine});
  // Compared only with the black ground: what colour comes out without the operation is left open,
  // but something must be drawn.
  EXPECT_NE(d.pixels().at(8, 8), 0xFF000000u);
}

TEST_F(StrictModeTest, PointListsAreNeverDrawn) {
  SceneDevice d(16, 16, D3DFMT_A8R8G8B8);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(d->BeginScene(), D3D_OK);
  d.frame_defaults();
  // Strict mode is off here, so the draw returns normally, yet unlike an unknown stage operation
  // it leaves no pixels.
  d.draw(D3DPT_POINTLIST, 4, sprite(2, 2, 14, 14));
  d->EndScene();
  EXPECT_EQ(lines_, std::vector<std::string>{"d3d9 raster: drawing point lists is not implemented"});
  EXPECT_EQ(d.pixels().at(2, 2), 0xFF000000u);
}

}  // namespace
