// The application object with a widget tree on the headless back-end: its loop draws the tree
// through the Direct3D interface and presents a frame equal to the reviewed golden.
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "framework/shell/app_fixture.h"
#include "framework/shell/widget.h"
#include "framework/shell/widget_manager.h"

namespace d3d_interface_test {
namespace {

class Panel : public Loom::Widget {
public:
  void Draw(Loom::Graphics* g) override {
    g->SetColor(Loom::Color(200, 180, 120));
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetColor(Loom::Color(60, 40, 20));
    g->DrawRect(4, 4, mWidth - 9, mHeight - 9);
    // The back panel has no icon and draws only its fill and outline.
    if (icon) g->DrawImage(icon, 10, 10);
  }
  Loom::Image* icon = nullptr;
};

class AppFrameTest : public app_test::AppTest {};

TEST_F(AppFrameTest, TheWidgetTreeReachesTheWindow) {
  app_test::UseRealDirect3D();
  // With no factory set, the manager has to turn out to be a Loom::WidgetManager, which the cast
  // below checks.
  Loom::GetAppServiceFactories().widgetManager = nullptr;
  {
    app_test::TestApp app;
    app.SetUpApp();
    ASSERT_TRUE(app.mInitialized);
    auto icon = MakeImage(&app, 32, 32, [](int x, int y) {
      // Squares of 8 pixels alternate: (0,0) sums to 0 and is light, (8,0) sums to 1 and is blue,
      // (8,8) sums to 2 and is light again.
      return ((x / 8 + y / 8) & 1) ? 0xFF2040A0u : 0xFFF0F0F0u;
    });
    auto* manager = dynamic_cast<Loom::WidgetManager*>(app.GetWidgetManager());
    ASSERT_NE(manager, nullptr);
    Panel back, front;
    back.Resize(0, 0, app.mWidth, app.mHeight);
    front.Resize(100, 80, 200, 120);
    front.icon = icon.get();
    manager->AddWidget(&back);
    manager->AddWidget(&front);
    ShowWindow(app.GetMainWindow(), SW_SHOWNORMAL);
    // Half a second of the loop leaves time for at least one draw and one presented frame.
    RunUntil(app, platform::clock::now_ms() + 500);
    EXPECT_FALSE(app.drawTimes.empty());
    platform::window::headless::Frame frame;
    ASSERT_TRUE(platform::window::headless::last_frame(app.GetMainWindow(), &frame));
    EXPECT_TRUE(MatchesGolden("app_frame", FromFrame(frame)));
    // The manager was given the addresses of two locals that are destroyed before the app, so both
    // are taken out first.
    manager->RemoveWidget(&front);
    manager->RemoveWidget(&back);
  }
}

}  // namespace
}  // namespace d3d_interface_test
