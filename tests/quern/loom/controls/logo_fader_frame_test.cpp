// Image logos of the logo fader screen drawn through the Direct3D renderer on the headless
// back-end, which honours the stretched picture's alpha: the default fade in, hold and fade out
// over 125 ms update steps, and screen times of its own.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <memory>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "framework/shell/widget_manager.h"
#include "src/quern/loom/gui/logo_fader_screen.h"
#include "src/quern/loom/gui/screen_system.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
namespace td = platform::testing::d3d;

constexpr int kFaderWidth = 160, kFaderHeight = 120;
const Loom::Color kLogoColour(200, 100, 40, 255);

// A flat picture with a darker frame and a light cross, so its stretching shows.
std::shared_ptr<Loom::MemoryImage> logo_picture(Loom::LoomAppBase* app) {
  return d3d_interface_test::MakeImage(app, 40, 30, [](int x, int y) -> uint32_t {
    if (x == 0 || y == 0 || x == 39 || y == 29) return 0xFF643214u;
    if (x == 19 || x == 20 || y == 14 || y == 15) return 0xFFFAFAF0u;
    return 0xFFC86428u;
  });
}

class LogoFaderFrameTest : public d3d_interface_test::DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    OpenScreen();
    app_->mWidth = kFaderWidth;
    app_->mHeight = kFaderHeight;
    // Eight steps to the second, exact in floats.
    app_->mUpdateFrameTime = 125;
    widgets_ = std::make_unique<Loom::WidgetManager>(app_.get());
    system_ = std::make_unique<ql::ScreenSystem>(widgets_.get(), nullptr);
  }
  void TearDown() override {
    system_->clear();
    system_.reset();
    widgets_.reset();
    DrawingTest::TearDown();
  }

  // A screen with one picture whose callback notes the end and leaves the stack.
  boost::shared_ptr<ql::LogoFaderScreen> logo_screen() {
    auto screen = boost::make_shared<ql::LogoFaderScreen>();
    ql::LogoFaderScreen* raw = screen.get();
    screen->set_done_callback([this, raw] {
      ++done_;
      system_->pop(raw);
    });
    screen->add_image_logo(logo_picture(app_.get()));
    return screen;
  }
  // One update step and one frame drawn on the screen image; the frame's top-left corner.
  td::Pixels step() {
    system_->calculate();
    {
      Loom::Graphics g(d3d_->GetScreen());
      g.SetColor(Loom::Color(0, 0, 0, 255));
      g.FillRect(0, 0, kFaderWidth, kFaderHeight);
      widgets_->DrawTopLevelWidgets(&g);
    }
    return d3d_interface_test::Cropped(BackBuffer(), 0, 0, kFaderWidth, kFaderHeight);
  }
  static int red_at(const td::Pixels& p, int x, int y) { return (p.argb[y * p.width + x] >> 16) & 0xFF; }
  // The red of a plain part of the picture over black at the alpha, from its red when opaque
  // (the texture's format may round the picture's own).
  static int faded(int opaque_red, float alpha) { return opaque_red * static_cast<int>(alpha * 255.0f + 0.5f) / 255; }

  std::unique_ptr<Loom::WidgetManager> widgets_;
  std::unique_ptr<ql::ScreenSystem> system_;
  int done_ = 0;
};

TEST_F(LogoFaderFrameTest, AnImageLogoFadesInOverTwoSecondsStaysTwoAndFadesOutOverTwo) {
  // The picture fills the desired size, centred in the larger window: 20 to 140 across, 15 to
  // 105 down.
  app_->mDesiredWidth = 120;
  app_->mDesiredHeight = 90;
  system_->push(logo_screen());
  std::vector<td::Pixels> frames;
  for (int n = 1; n <= 48; ++n) {
    frames.push_back(step());
    EXPECT_TRUE(app_->mLoadingMode) << n;
    EXPECT_EQ(done_, n == 48 ? 1 : 0) << n;
  }
  const int opaque = red_at(frames[23], 35, 25);
  EXPECT_NEAR(opaque, kLogoColour.mRed, 8);
  for (int n = 1; n <= 48; ++n) {
    SCOPED_TRACE(n);
    const td::Pixels& frame = frames[n - 1];
    const float alpha = n <= 16 ? n / 16.0f : n <= 32 ? 1.0f : 1.0f - (n - 32) / 16.0f;
    EXPECT_NEAR(red_at(frame, 35, 25), faded(opaque, alpha), 1);
    // Outside the desired size the background shows.
    EXPECT_EQ(frame.argb[60 * kFaderWidth + 19] & 0xFFFFFFu, 0u);
    EXPECT_EQ(frame.argb[105 * kFaderWidth + 80] & 0xFFFFFFu, 0u);
    if (n == 8) {
      EXPECT_TRUE(d3d_interface_test::MatchesGolden("logo_fader_half", frame));
    }
    if (n == 24) {
      EXPECT_TRUE(d3d_interface_test::MatchesGolden("logo_fader_full", frame));
    }
  }
  // The callback's pop runs before the screen's next frame step.
  step();
  EXPECT_TRUE(system_->is_empty());
  EXPECT_EQ(done_, 1);
  EXPECT_FALSE(app_->mLoadingMode);
}

TEST_F(LogoFaderFrameTest, ScreenTimesServeLogosThatLeaveThemOpenAndTheFadeOutTimeRampsBoth) {
  auto screen = logo_screen();
  screen->set_default_time(1.0f);
  screen->set_default_fade_out_time(0.5f);
  EXPECT_FLOAT_EQ(screen->default_fade_out_time(), 0.5f);
  system_->push(screen);
  std::vector<int> red;
  do {
    red.push_back(red_at(step(), 50, 30));
  } while (!system_->is_empty() && red.size() < 100);
  // A second of fade-in on the half-second ramp (so nothing shows in its first half), a second
  // shown, half a second out: the callback comes with the 20th frame and the 21st is empty.
  const std::vector<float> alpha = {0, 0, 0, 0, 0.25f, 0.5f, 0.75f, 1, 1,     1,    1,
                                    1, 1, 1, 1, 1,     0.75f, 0.5f, 0.25f, 0, 0};
  ASSERT_EQ(red.size(), alpha.size());
  for (std::size_t i = 0; i < red.size(); ++i) EXPECT_NEAR(red[i], faded(red[10], alpha[i]), 1) << "frame " << i + 1;
  EXPECT_EQ(done_, 1);
}

}  // namespace
}  // namespace control_test
