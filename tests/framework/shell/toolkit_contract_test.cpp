// What the UI toolkit's controls and input processor rely on of the widget manager: the flag
// values they write into their masks as plain numbers, and every processor operation arriving
// with its arguments unchanged.
#include <gtest/gtest.h>

#include "support/recording_image.h"
#include "widget_fixture.h"

namespace app_test {
namespace {

static_assert((Loom::kWidgetUpdate | Loom::kWidgetMarkDirty | Loom::kWidgetDraw | Loom::kWidgetClip |
               Loom::kWidgetAllowMouse | Loom::kWidgetAllowFocus) == 63,
              "the six widget flags together are 63");

TEST_F(WidgetTest, MaskValuesFourAndSixteenTakeDrawingAndTheMouseFromAWidgetAndItsChildren) {
  test_support::RecordingImage screen{800, 600, "screen"};
  manager.SetScreenImage(&screen);
  NamedWidget* panel = Add("panel", 0, 0, 100, 100);
  Add("child", 10, 10, 20, 20, 0, panel);
  Add("beside", 200, 0, 50, 50);

  panel->mMasks.remove = 4;
  calls().clear();
  manager.RenderScreen();
  EXPECT_EQ(calls(), (CallLog{"beside.Draw"}));

  panel->mMasks.remove = 16;
  calls().clear();
  manager.RenderScreen();
  manager.MouseDown(15, 15, 1);
  manager.MouseUp(15, 15, 1);
  EXPECT_EQ(calls(), (CallLog{"panel.Draw", "child.Draw", "beside.Draw", "ip.MouseDown 15,15 1", "ip.MouseUp 15,15 1"}));

  // Masks given back: the child under the mouse hears the press again.
  panel->mMasks.remove = 0;
  manager.MouseMove(15, 15);
  calls().clear();
  manager.MouseDown(15, 15, 1);
  EXPECT_EQ(calls(), (CallLog{"child.MouseDown 5,5 b0 x1", "ip.MouseDown 15,15 1"}));
  manager.MouseUp(15, 15, 1);
  manager.SetScreenImage(nullptr);
}

TEST_F(WidgetTest, EveryInputOperationReachesTheProcessorWithItsArguments) {
  calls().clear();
  manager.MouseMove(7, 8);
  manager.MouseDown(7, 8, -2);
  manager.MouseUp(7, 8, -1);
  manager.MouseWheel(-3);
  manager.MouseHover(9, 10);
  manager.MouseLeave();
  manager.KeyDown(65);
  manager.KeyChar(L'a');
  manager.KeyUp(65);
  EXPECT_EQ(calls(), (CallLog{"ip.MouseMove 7,8", "ip.MouseDown 7,8 -2", "ip.MouseUp 7,8 -1", "ip.MouseWheel -3",
                              "ip.MouseHover 9,10", "ip.MouseLeave", "ip.KeyDown 65", "ip.KeyChar 97",
                              "ip.KeyUp 65"}));
}

}  // namespace
}  // namespace app_test
