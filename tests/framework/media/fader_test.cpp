/*
 * Checks a fader that darkens the screen, and a drawer for a cursor image. One fader cycle is
 * Activate, then DrawWidget for each widget to be captured, then Draw, which puts the capture and
 * a half-transparent black over the screen and ends the cycle. The screen and the render targets
 * are recording images, so the tests compare lists of drawing calls instead of pixels.
 */
#include <gtest/gtest.h>

#include "framework/media/cursor_drawer.h"
#include "framework/media/d3d_seams.h"
#include "framework/media/fader_effect.h"
#include "framework/media/graphics.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/recording_services.h"
#include "framework/shell/widget.h"
#include "support/recording_image.h"

using Loom::Color;
using Loom::Graphics;
using Loom::Rect;
using test_support::RecordingImage;
using Lines = std::vector<std::string>;

namespace {

class FilledWidget : public Loom::Widget {
public:
  // Fills from its own origin, so the logged position comes from the translation alone.
  void Draw(Graphics* g) override { g->FillRect(0, 0, mWidth, mHeight); }
};

class FaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    app_test::InstallRecordingServices();
    app = std::make_unique<Loom::LoomAppBase>();
    app->mWidth = 800;
    app->mHeight = 600;
    // Hands out recording targets and keeps them in captures, so a test can count how many were
    // made. The lambda holds this, so TearDown must take the factory away before the fixture goes.
    Loom::SetRenderTargetFactory([this] {
      auto image = std::make_shared<RecordingImage>(0, 0, "capture");
      captures.push_back(image);
      return image;
    });
  }
  void TearDown() override {
    Loom::SetRenderTargetFactory(nullptr);
    app.reset();
    app_test::RemoveServices();
  }

  std::unique_ptr<Loom::LoomAppBase> app;
  std::vector<std::shared_ptr<RecordingImage>> captures;
  RecordingImage screen{800, 600, "screen"};
};

TEST_F(FaderTest, DrawAloneGivesTheCover) {
  Loom::BlackWidgetsFaderEffect fader;
  EXPECT_FALSE(fader.IsActive());
  fader.Activate();
  EXPECT_TRUE(fader.IsActive());
  Graphics g(&screen);
  g.Translate(10, 20);
  g.SetClipRect(0, 0, 5, 5);
  // The offset and clip set above must not limit the cover: Draw resets both and fills the whole
  // 800 by 600.
  fader.Draw(&g);
  EXPECT_FALSE(fader.IsActive());
  EXPECT_EQ(screen.log, (Lines{"begin_draw", "FillRect 0,0,800,600 rgba(0,0,0,128)"}));
  EXPECT_EQ(g.GetTranslateX(), 0);
  EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 800, 600));
  EXPECT_TRUE(captures.empty());
}

TEST_F(FaderTest, WidgetsAreCapturedAtTheirPositionAndTheCaptureDrawnUnderTheCover) {
  FilledWidget parent, clipped, loose;
  parent.Resize(100, 50, 300, 300);
  clipped.Resize(10, 10, 20, 20);
  loose.Resize(30, 40, 20, 20);
  loose.mClip = false;
  parent.AddWidget(&clipped);
  parent.AddWidget(&loose);

  Loom::BlackWidgetsFaderEffect fader;
  fader.Activate();
  fader.DrawWidget(&clipped);
  fader.DrawWidget(&loose);
  ASSERT_EQ(captures.size(), 1u);
  RecordingImage& capture = *captures[0];
  // Positions add up through the parent: 100 + 10, 50 + 10 for the first widget and 100 + 30, 50 +
  // 40 for the second.
  EXPECT_EQ(capture.log, (Lines{"Create 800,600", "begin_draw", "FillRect 110,60,20,20 rgba(0,0,0,255)",
                                "FillRect 130,90,20,20 rgba(0,0,0,255)"}));
  EXPECT_EQ(fader.mOffscreenGraphics->GetTranslateX(), 0);  // each widget's state was popped

  Graphics g(&screen);
  fader.Draw(&g);
  EXPECT_EQ(capture.log.back(), "end_draw");
  EXPECT_EQ(screen.log, (Lines{"begin_draw", "Blit capture 0,0 src 0,0,800,600 rgba(255,255,255,255)",
                               "FillRect 0,0,800,600 rgba(0,0,0,128)"}));
  EXPECT_EQ(fader.mOffscreenImage, nullptr);
  EXPECT_EQ(fader.mOffscreenGraphics, nullptr);

  // The next cycle of the same size draws into the same render target, which begin_draw clears,
  // rather than making and clearing another: a modal dialog captures the screen every frame.
  capture.log.clear();
  fader.Activate();
  fader.DrawWidget(&loose);
  EXPECT_EQ(captures.size(), 1u);
  EXPECT_EQ(capture.log, (Lines{"begin_draw", "FillRect 130,90,20,20 rgba(0,0,0,255)"}));
  fader.Draw(&g);
  // A cycle without widgets still draws the cover alone: the kept target is no capture.
  screen.log.clear();
  fader.Activate();
  fader.Draw(&g);
  // The same Graphics is still in use, so there is no second begin_draw.
  EXPECT_EQ(screen.log, (Lines{"FillRect 0,0,800,600 rgba(0,0,0,128)"}));
  // Another application size makes a new target.
  app->mWidth = 640;
  fader.Activate();
  fader.DrawWidget(&loose);
  ASSERT_EQ(captures.size(), 2u);
  EXPECT_EQ(captures[1]->log.front(), "Create 640,600");
  fader.Draw(&g);
  // The children are destroyed before parent, which must not be left holding pointers to them.
  parent.RemoveWidget(&clipped);
  parent.RemoveWidget(&loose);
}

TEST_F(FaderTest, DrawWidgetOutsideACycleIsIgnored) {
  FilledWidget w;
  w.Resize(0, 0, 10, 10);
  Loom::BlackWidgetsFaderEffect fader;
  fader.Activate();
  Graphics g(&screen);
  fader.Draw(&g);
  fader.DrawWidget(&w);  // the capture was released by Draw
  EXPECT_TRUE(captures.empty());
  fader.Activate();
  fader.DrawWidget(&w);
  EXPECT_EQ(captures.size(), 1u);
}

TEST_F(FaderTest, CursorImageDrawerCentresTheImage) {
  Graphics g(&screen);
  Loom::CursorImageDrawer none(nullptr);
  none.Draw(&g, 100, 50);
  auto cursor = std::make_shared<RecordingImage>(33, 20, "cursor");
  Loom::CursorImageDrawer drawer(cursor);
  drawer.Update(0.5f);
  drawer.Draw(&g, 100, 50);
  // Half the size is taken off in whole pixels: 100 - 33 / 2 = 84 and 50 - 20 / 2 = 40. The drawer
  // without an image adds no line.
  EXPECT_EQ(screen.log, (Lines{"begin_draw", "Blit cursor 84,40 src 0,0,33,20 rgba(255,255,255,255)"}));
}

}  // namespace
