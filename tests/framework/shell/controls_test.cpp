// Buttons, sliders and scroll bars driven through the widget manager.
#include <gtest/gtest.h>

#include "framework/shell/button_widget.h"
#include "framework/shell/scrollbar_widget.h"
#include "framework/shell/slider.h"
#include "support/recording_image.h"
#include "widget_fixture.h"

namespace app_test {
namespace {

using Lines = std::vector<std::string>;
using test_support::RecordingImage;

// One object serves as all three kinds of listener. Button and slider events go as text into the
// shared calls() log, so a test can check their order against what the widgets and fonts log
// there. Scroll values are kept apart in values and don't appear in calls().
class RecordingListener : public Loom::ButtonListener, public Loom::SliderListener, public Loom::ScrollListener {
public:
  // Logs first, then hands the call to the base class, which goes on to OnButtonDown. That is why
  // "Down 7" follows "DownCount 7 1" in the expected log; without the base call it would be
  // missing.
  void OnButtonDownCount(int id, int count) override {
    calls().push_back("DownCount " + std::to_string(id) + " " + std::to_string(count));
    ButtonListener::OnButtonDownCount(id, count);
  }
  void OnButtonDown(int id) override { calls().push_back("Down " + std::to_string(id)); }
  void OnButtonClick(int id) override { calls().push_back("Click " + std::to_string(id)); }
  void OnButtonEnter(int id) override { calls().push_back("Enter " + std::to_string(id)); }
  void OnButtonLeave(int id) override { calls().push_back("Leave " + std::to_string(id)); }
  void OnSliderValue(int id, double v) override { calls().push_back("Slider " + std::to_string(v)); }
  void OnScrolled(int id, double v) override { values.push_back(v); }
  std::vector<double> values;
};

class ControlsTest : public WidgetTest {
protected:
  // The release passes on just the sign of the press count: a count of 2 is released with 1, and
  // -1 with -1.
  void Click(int x, int y, int count) {
    manager.MouseDown(x, y, count);
    manager.MouseUp(x, y, count > 0 ? 1 : -1);
  }
  RecordingListener listener;
};

TEST_F(ControlsTest, ButtonClicksNeedTheMouseOverItAndTheApplicationFocused) {
  Loom::ButtonWidget button(7, &listener);
  button.Resize(10, 10, 50, 20);
  manager.AddWidget(&button);
  calls().clear();
  Click(20, 20, -1);  // a right click counts like a left one
  // The button hooks take the button number and a positive count.
  EXPECT_EQ(calls(),
            (CallLog{"Enter 7", "DownCount 7 1", "Down 7", "ip.MouseDown 20,20 -1", "Click 7", "ip.MouseUp 20,20 -1"}));
  calls().clear();
  manager.MouseDown(20, 20, 1);
  manager.MouseMove(200, 200);  // dragged off: the button leaves
  manager.MouseUp(200, 200, 1);
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "Click 7"), 0);
  manager.mAppHasFocus = false;
  calls().clear();
  Click(20, 20, 1);
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "Click 7"), 0);
  // The manager was given a plain pointer and outlives this local button, so the button is taken
  // out before it goes out of scope.
  manager.RemoveWidget(&button);
}

TEST_F(ControlsTest, ButtonOverLookFadesInAndOut) {
  Loom::ButtonWidget button(1, &listener);
  button.Resize(0, 0, 50, 20);
  button.mOverImage = std::make_shared<RecordingImage>(50, 20);
  // The speeds are steps of alpha per update, so a full fade takes 1 / 0.1 = 10 updates in and 1 /
  // 0.05 = 20 out.
  button.mOverAlphaFadeInSpeed = 0.1;
  button.mOverAlphaFadeOutSpeed = 0.05;
  manager.AddWidget(&button);
  manager.MouseMove(5, 5);
  int updates = 0;
  // The limit of 100 makes a fade that never ends fail the count below instead of hanging the
  // test.
  while (button.mOverAlpha < 1.0 && updates < 100) {
    manager.RunUpdate();
    ++updates;
  }
  EXPECT_EQ(updates, 10);
  manager.MouseMove(100, 100);
  // Leaving the button doesn't touch the alpha yet; with a fade-out speed set, it starts to fall
  // with the next update.
  EXPECT_EQ(button.mOverAlpha, 1.0);
  updates = 0;
  while (button.mOverAlpha > 0 && updates < 100) {
    manager.RunUpdate();
    ++updates;
  }
  EXPECT_EQ(updates, 20);

  button.mOverAlphaFadeOutSpeed = 0;
  manager.MouseMove(5, 5);
  // This update lifts the alpha above 0 first, otherwise the check for 0 after leaving would prove
  // nothing.
  manager.RunUpdate();
  manager.MouseMove(100, 100);
  EXPECT_EQ(button.mOverAlpha, 0);  // without a fade-out it vanishes at once
  manager.RemoveWidget(&button);
}

TEST_F(ControlsTest, ButtonLooks) {
  RecordingImage screen(200, 200, "screen");
  Loom::ButtonWidget plain(1, &listener);
  plain.Resize(0, 0, 10, 6);
  plain.mLabel = L"ab";
  plain.SetFont(std::make_shared<FixedFont>());
  {
    // The block destroys the graphics object before the log is read. The comparison then leaves
    // out the first and last entries and keeps what the button drew in between.
    Loom::Graphics g(&screen);
    plain.Draw(&g);
  }
  // Label: x = (10 - 12) / 2 = -1, y = (6 - 1 - 1 + 10) / 2 = 7.
  EXPECT_EQ(Lines(screen.log.begin() + 1, screen.log.end() - 1),
            (Lines{"FillRect 0,0,10,6 rgba(212,212,212,255)", "FillRect 0,0,9,1 rgba(255,255,255,255)",
                   "FillRect 0,0,1,5 rgba(255,255,255,255)", "FillRect 0,5,10,1 rgba(0,0,0,255)",
                   "FillRect 9,0,1,6 rgba(0,0,0,255)", "FillRect 1,4,8,1 rgba(132,132,132,255)",
                   "FillRect 8,1,1,4 rgba(132,132,132,255)"}));
  // The font logs to calls() and not to the image, so the label is checked apart from the
  // rectangles. Two letters of the fixed font are 12 pixels wide, more than the button, hence the
  // negative x.
  EXPECT_EQ(calls().back(), "font.DrawString ab -1,7 rgba(0,0,0,255)");

  // An image button half-way through its fade draws the normal look, then the over look tinted.
  auto sheet = std::make_shared<RecordingImage>(30, 10, "sheet");
  Loom::ButtonWidget imaged(2, &listener);
  imaged.Resize(0, 0, 10, 10);
  imaged.mButtonImage = sheet;
  // Both looks come from the one sheet, the normal one at x 0 and the over one at x 10; the source
  // rectangles in the log tell them apart.
  imaged.mNormalRect = Loom::Rect(0, 0, 10, 10);
  imaged.mOverRect = Loom::Rect(10, 0, 10, 10);
  // The tint's alpha is 0.5 * 255 = 127.5, cut to 127.
  imaged.mOverAlpha = 0.5;
  screen.log.clear();
  {
    Loom::Graphics g(&screen);
    imaged.Draw(&g);
  }
  EXPECT_EQ(Lines(screen.log.begin() + 1, screen.log.end() - 1),
            (Lines{"Blit sheet 0,0 src 0,0,10,10 rgba(255,255,255,255)",
                   "Blit sheet 0,0 src 10,0,10,10 rgba(255,255,255,127)"}));
}

TEST_F(ControlsTest, SliderJumpsOnTheTrackAndTellsOnRelease) {
  auto thumb = std::make_shared<RecordingImage>(10, 10);
  Loom::Slider slider(nullptr, thumb, 3, &listener);
  slider.Resize(0, 0, 110, 10);
  manager.AddWidget(&slider);
  calls().clear();
  // The thumb is centred on the mouse: 55 less half its width is 50, out of 110 - 10 = 100 free
  // pixels, which gives 0.5. The value changes with the press, but the listener hears of it with
  // the release.
  manager.MouseDown(55, 5, 1);
  EXPECT_EQ(slider.mValue, 0.5);
  EXPECT_FALSE(slider.mDragging);
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "Slider 0.500000"), 0);
  manager.MouseUp(55, 5, 1);
  // The listener's line is the last but one because the manager's own mouse-up entry follows it,
  // as in the button test.
  EXPECT_EQ(calls()[calls().size() - 2], "Slider 0.500000");
  // Grab the thumb (now at 50) 3 pixels in and drag it to the end.
  calls().clear();
  manager.MouseDown(53, 5, 1);
  EXPECT_TRUE(slider.mDragging);
  // Less the 3 pixel grab offset the thumb goes to 80 of 100, so 0.8, and a drag tells the
  // listener while the button is still held. The next move, to 500, is far past the end and is
  // held at 1.0.
  manager.MouseMove(83, 5);
  manager.MouseMove(500, 5);
  EXPECT_EQ(slider.mValue, 1.0);
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "Slider 0.800000"), 1);
  manager.RemoveWidget(&slider);

  // A slider no wider than its thumb cannot move.
  Loom::Slider narrow(nullptr, thumb, 4, &listener);
  narrow.Resize(0, 0, 10, 10);
  // Set by hand, since this slider was never given to a manager or pressed. Its 10 - 10 = 0 free
  // pixels must not be divided by.
  narrow.mDragging = true;
  narrow.MouseDrag(5, 5);
  // Without a thumb image there is no width to measure with, and a press must leave the value
  // alone.
  Loom::Slider empty(nullptr, nullptr, 5, &listener);
  empty.MouseDown(0, 0, 1);
  EXPECT_EQ(narrow.mValue, 0);
  EXPECT_EQ(empty.mValue, 0);
}

// Gives each test a laid-out bar already in the manager. The bar is destroyed before the manager
// and the listener, which belong to the base classes, so the destructor takes it out of the
// manager first.
class ScrollbarTest : public ControlsTest {
protected:
  ScrollbarTest() : bar(9, &listener) {
    bar.LayoutParts(0, 0, 20, 220);  // arrows 20 x 20, track 180
    manager.AddWidget(&bar);
  }
  ~ScrollbarTest() override { manager.RemoveWidget(&bar); }
  Loom::ScrollbarWidget bar;
};

TEST_F(ScrollbarTest, NothingToScrollDisablesOrHides) {
  // A page as large as the maximum leaves nothing to scroll. The thumb then fills the whole track,
  // starting at 20, right below the up arrow.
  bar.SetMaxValue(100);
  bar.SetPageSize(100);
  EXPECT_TRUE(bar.mDisabled);
  EXPECT_TRUE(bar.mUpButton->mDisabled);
  EXPECT_EQ(bar.GetThumbPosition(), 20);
  EXPECT_EQ(bar.GetThumbSize(), bar.GetTrackSize());
  bar.HideWhenNotNeeded(true);
  // The same maximum is set again so that the bar works out its state anew, now with hiding
  // switched on.
  bar.SetMaxValue(100);
  EXPECT_FALSE(bar.mVisible);
  bar.SetMaxValue(300);
  EXPECT_TRUE(bar.mVisible);
  EXPECT_FALSE(bar.mDisabled);
  // The thumb takes the page's share of the track: 180 * 100 / 300 = 60.
  EXPECT_EQ(bar.GetThumbSize(), 60);
  bar.SetMaxValue(0);
  bar.SetPageSize(0);
  EXPECT_EQ(bar.GetThumbSize(), 180);  // no division by a zero maximum
  bar.SetThumbPosition(50);            // no room to move: nothing happens
  EXPECT_EQ(bar.mValue, 0);
}

// The press itself makes one step, the next 24 updates make none, the 25th makes the second step,
// and from then on each update steps once until the release.
TEST_F(ScrollbarTest, HoldingAnArrowRepeatsAfterADelay) {
  bar.SetMaxValue(1000);
  bar.SetPageSize(100);
  listener.values.clear();
  manager.MouseDown(10, 210, 1);  // the down arrow
  EXPECT_EQ(bar.mValue, 1);
  for (int i = 0; i < 24; ++i) manager.RunUpdate();
  EXPECT_EQ(bar.mValue, 1);
  manager.RunUpdate();
  EXPECT_EQ(bar.mValue, 2);
  manager.RunUpdate();
  EXPECT_EQ(bar.mValue, 3);
  manager.MouseUp(10, 210, 1);
  manager.RunUpdate();
  EXPECT_EQ(bar.mValue, 3);
}

TEST_F(ScrollbarTest, PagingRepeatsUntilTheThumbReachesTheMouse) {
  bar.SetMaxValue(1000);
  bar.SetPageSize(100);           // thumb 18 pixels
  // The thumb covers y 20 to 37 and the track ends at 199, so 190 hits the track behind the thumb.
  // That pages by the page size, 100, at once and again after 25 updates.
  manager.MouseDown(10, 190, 1);  // after the thumb
  EXPECT_EQ(bar.mValue, 100);
  EXPECT_EQ(bar.mUpdateMode, 2);
  for (int i = 0; i < 24; ++i) manager.RunUpdate();
  EXPECT_EQ(bar.mValue, 100);
  manager.RunUpdate();
  EXPECT_EQ(bar.mValue, 200);
  std::vector<int> pagedAt;
  // From 200 to 900 takes seven pages, the last at update 35. The 25 updates after that show that
  // paging has stopped even though the button is still held.
  for (int i = 1; i <= 60; ++i) {
    const double before = bar.mValue;
    manager.RunUpdate();
    if (bar.mValue != before) pagedAt.push_back(i);
  }
  // Every 5 updates until the thumb covers y 190 (value 800: thumb at 20 + 162 * 8 / 9 = 164..181,
  // value 900 covers it).
  EXPECT_EQ(pagedAt, (std::vector<int>{5, 10, 15, 20, 25, 30, 35}));
  EXPECT_EQ(bar.mValue, 900);
  EXPECT_EQ(bar.mUpdateMode, 0);
  EXPECT_TRUE(bar.IsAtEnd());
  manager.MouseUp(10, 190, 1);
}

TEST_F(ScrollbarTest, DraggingTheThumb) {
  bar.SetMaxValue(1000);
  bar.SetPageSize(100);
  manager.MouseDown(10, 25, 1);  // on the thumb at 20..37
  EXPECT_TRUE(bar.mPressedOnThumb);
  // The bar's values run from 0 to 1000 - 100 = 900, so half the free way gives 450.
  manager.MouseMove(10, 25 + 81);  // half of the 162 free pixels
  EXPECT_EQ(bar.mValue, 450);
  manager.MouseUp(10, 106, 1);
  EXPECT_FALSE(bar.mPressedOnThumb);
  bar.ScrollToEnd();
  EXPECT_EQ(bar.mValue, 900);
}

TEST_F(ControlsTest, ScrollButtonArrows) {
  RecordingImage screen(50, 50, "screen");
  // The last argument picks the arrow: 0 points up here, and 4 below points right.
  Loom::ScrollbuttonWidget up(0, &listener, 0);
  up.Resize(0, 0, 16, 16);
  {
    Loom::Graphics g(&screen);
    up.Draw(&g);
  }
  // An up arrow, not pressed: rows 1, 3, 5, 7 wide from y 6 down, shifted one to the left.
  EXPECT_EQ(Lines(screen.log.end() - 5, screen.log.end() - 1),
            (Lines{"FillRect 7,6,1,1 rgba(0,0,0,255)", "FillRect 6,7,3,1 rgba(0,0,0,255)",
                   "FillRect 5,8,5,1 rgba(0,0,0,255)", "FillRect 4,9,7,1 rgba(0,0,0,255)"}));
  Loom::ScrollbuttonWidget right(1, &listener, 4);
  right.Resize(0, 0, 16, 16);
  // Disabled changes the arrow's colour from black to grey. The right arrow is built from columns
  // 1, 3, 5 and 7 high, going left from its tip at x 9.
  right.mDisabled = true;
  screen.log.clear();
  {
    Loom::Graphics g(&screen);
    right.Draw(&g);
  }
  EXPECT_EQ(Lines(screen.log.end() - 5, screen.log.end() - 1),
            (Lines{"FillRect 9,7,1,1 rgba(132,132,132,255)", "FillRect 8,6,1,3 rgba(132,132,132,255)",
                   "FillRect 7,5,1,5 rgba(132,132,132,255)", "FillRect 6,4,1,7 rgba(132,132,132,255)"}));
}

}  // namespace
}  // namespace app_test
