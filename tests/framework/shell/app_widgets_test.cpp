// The application object driving the framework's own widget manager.
#include "app_fixture.h"
#include "widget_fixture.h"
#include "win32/window.h"

namespace app_test {
namespace {

// Runs the application with the framework's own widget manager in place of the recording one,
// while drawing still goes to a recording screen. A window message passes through the deferred
// queue to the manager and on to a widget, which logs it.
class RealManagerAppTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    // This must follow the base SetUp and precede the application, whose constructor calls the
    // factories.
    Loom::GetAppServiceFactories().widgetManager = nullptr;
  }
};

TEST_F(RealManagerAppTest, MouseMessagesReachWidgetsAndFramesDrawThem) {
  TestApp app;
  auto* manager = dynamic_cast<Loom::WidgetManager*>(app.GetWidgetManager());
  ASSERT_NE(manager, nullptr);
  app.SetUpApp();
  ASSERT_TRUE(app.mInitialized);
  EXPECT_EQ(manager->GetScreenImage(), &RecordingDirect3D::screen());
  NamedWidget button("button", 5, 10, 40, 20);
  manager->AddWidget(&button);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  app.HandleQueuedMessages(false);
  calls().clear();

  SendMessageW(app.GetMainWindow(), WM_LBUTTONDOWN, 0, MAKELPARAM(10, 20));
  app.HandleQueuedMessages(false);
  // The widget hears its own coordinates: 10,20 less its corner 5,10 gives 5,10.
  EXPECT_NE(std::find(calls().begin(), calls().end(), "button.MouseDown 5,10 b0 x1"), calls().end());
  EXPECT_EQ(manager->GetDownWidget(), &button);

  auto& screen = RecordingDirect3D::screen();
  screen.log.clear();
  app.DrawDirtyStuff();
  EXPECT_NE(std::find(screen.log.begin(), screen.log.end(), "FillRect 5,10,40,20 rgba(0,0,0,255)"), screen.log.end());
  manager->RemoveWidget(&button);
}

}  // namespace
}  // namespace app_test
