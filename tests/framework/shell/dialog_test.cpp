// Dialogs: buttons and their layout, answers, dragging limits, colours, height and drawing.
#include "framework/shell/dialog.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "support/recording_image.h"
#include "widget_fixture.h"

namespace app_test {
namespace {

using Lines = std::vector<std::string>;
using test_support::RecordingImage;

// Logs each event with the dialog's id and then the button's id, so "5,1001" is NO in dialog 5.
class RecordingDialogListener : public Loom::DialogListener {
public:
  void OnDialogButtonDown(int d, int b) override { calls().push_back("DialogDown " + Pair(d, b)); }
  void OnDialogButtonClick(int d, int b) override { calls().push_back("DialogClick " + Pair(d, b)); }
  static std::string Pair(int d, int b) { return std::to_string(d) + "," + std::to_string(b); }
};

class DialogTest : public WidgetTest {
protected:
  // Builds a dialog with id 5 that the caller owns. The mode decides which buttons the constructor
  // makes, and the fixed fonts make text sizes and positions predictable.
  std::unique_ptr<Loom::Dialog> Make(int mode, const std::wstring& footer = L"") {
    auto d = std::make_unique<Loom::Dialog>(nullptr, nullptr, 5, true, L"Hi", L"body", footer, mode);
    d->mDialogListener = &listener;
    d->SetTitleFont(std::make_shared<FixedFont>());
    d->SetBodyFont(std::make_shared<FixedFont>());
    d->SetButtonsFont(std::make_shared<FixedFont>());
    return d;
  }
  RecordingDialogListener listener;
};

TEST_F(DialogTest, ButtonModesAndLayout) {
  auto yesNo = Make(Loom::Dialog::kYesNo);
  ASSERT_NE(yesNo->mNoButton, nullptr);
  EXPECT_EQ(yesNo->mYesButton->mLabel, L"YES");
  EXPECT_EQ(yesNo->mNoButton->mLabel, L"NO");
  EXPECT_EQ(Make(Loom::Dialog::kOkCancel)->mNoButton->mLabel, L"CANCEL");
  EXPECT_EQ(Make(0)->mYesButton, nullptr);

  // The content starts 24 in from the dialog's edge, so YES is at 100 + 24 = 124 and NO at 124 +
  // 122 + 8 = 254. The buttons are placed in the manager's coordinates, not the dialog's, because
  // they aren't its children.
  yesNo->Resize(100, 50, 300, 200);
  // (300 - 48 - 8) / 2 = 122 wide, at the bottom of the content.
  EXPECT_EQ(yesNo->mYesButton->GetRect().left, 124);
  EXPECT_EQ(yesNo->mNoButton->GetRect().left, 254);
  EXPECT_EQ(yesNo->mNoButton->mWidth, 122);
  EXPECT_EQ(yesNo->mYesButton->mY, 50 + 200 - 24 - 24);

  auto footer = Make(Loom::Dialog::kFooterButton, L"Continue");
  footer->Resize(0, 0, 300, 200);
  ASSERT_NE(footer->mYesButton, nullptr);
  EXPECT_EQ(footer->mNoButton, nullptr);
  // A single footer button takes the place and id of YES and spans the whole content width, 300 -
  // 48 = 252.
  EXPECT_EQ(footer->mYesButton->mId, 1000);
  EXPECT_EQ(footer->mYesButton->mLabel, L"Continue");
  EXPECT_EQ(footer->mYesButton->mX, 24);
  EXPECT_EQ(footer->mYesButton->mWidth, 252);
}

TEST_F(DialogTest, ButtonsAreTopLevelWidgetsAboveTheDialog) {
  auto d = Make(Loom::Dialog::kYesNo);
  d->Resize(100, 100, 300, 200);
  manager.AddWidget(d.get());
  // Adding the dialog brings its two buttons into the manager as well. The dialog is at the front
  // of the list, so the buttons lie above it and get the mouse first.
  EXPECT_EQ(manager.GetChildren().size(), 3u);
  EXPECT_EQ(manager.GetChildren().front(), d.get());
  calls().clear();
  // Press NO, release over it.
  const RECT no = d->mNoButton->GetRect();
  manager.MouseDown(no.left + 5, no.top + 5, 1);
  manager.MouseUp(no.left + 5, no.top + 5, 1);
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "DialogDown 5,1001"), 1);
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "DialogClick 5,1001"), 1);
  // The result is the id of the button clicked: 1001 for NO, where the first button has 1000.
  EXPECT_EQ(d->mResult, 1001);
  manager.RemoveWidget(d.get());
  EXPECT_TRUE(manager.GetChildren().empty());
}

TEST_F(DialogTest, DestroyedWhileAttachedTakesItsButtonsAlong) {
  auto d = Make(Loom::Dialog::kYesNo);
  manager.AddWidget(d.get());
  // The destructor has to take the dialog and both buttons out of the manager, which would
  // otherwise keep pointers to freed widgets.
  d.reset();
  EXPECT_TRUE(manager.GetChildren().empty());
}

TEST_F(DialogTest, DraggingStopsEightPixelsOutAndTheGrabPointSlides) {
  auto d = Make(0);
  d->Resize(20, 100, 200, 100);
  manager.AddWidget(d.get());
  manager.MouseDown(70, 150, 2);  // a double click does not start a drag
  manager.MouseUp(70, 150, 1);
  EXPECT_FALSE(d->mDragging);
  manager.MouseDown(70, 150, 1);  // grab at (50, 50)
  manager.MouseMove(10, 150);     // wants x -40
  EXPECT_EQ(d->mX, -8);
  EXPECT_EQ(d->mDragMouseX, 18);  // 10 + 20 - (-8)
  manager.MouseMove(20, 150);     // follows again at once
  EXPECT_EQ(d->mX, 2);            // the mouse at 20 less the new grab point
  // The position stops at 800 - 200 + 8 = 608 across and 600 - 100 + 8 = 508 down. The grab point
  // would be 2000 - 608 = 1392, far outside the dialog, so it is held at 200 - 9 = 191.
  manager.MouseMove(2000, 2000);
  EXPECT_EQ(d->mX, 800 - 200 + 8);
  EXPECT_EQ(d->mY, 600 - 100 + 8);
  EXPECT_EQ(d->mDragMouseX, 191);  // clamped to width - 9
  manager.MouseUp(2000, 2000, 1);
  EXPECT_FALSE(d->mDragging);
  manager.RemoveWidget(d.get());
}

TEST_F(DialogTest, ButtonLabelColours) {
  // The order of the three dialogs matters: the one without a button image changes the shared
  // colour table, and the last one shows that the change stays. With an image the button height is
  // the image's 20 instead of the default 24.
  auto withImage = std::make_unique<Loom::Dialog>(nullptr, std::make_shared<RecordingImage>(30, 20), 1, false, L"", L"",
                                                  L"", Loom::Dialog::kYesNo);
  EXPECT_EQ(withImage->mButtonHeight, 20);
  auto without = Make(Loom::Dialog::kYesNo);
  EXPECT_EQ(without->GetColor(Loom::Dialog::kButtonText), Loom::Color(0, 0, 0));
  EXPECT_EQ(without->mYesButton->GetColor(Loom::ButtonWidget::kLabel), Loom::Color(0, 0, 0));
  // The shared table stays changed for every later dialog, with a button image or not.
  auto later = std::make_unique<Loom::Dialog>(nullptr, std::make_shared<RecordingImage>(30, 20), 2, false, L"", L"",
                                              L"", Loom::Dialog::kYesNo);
  EXPECT_EQ(later->GetColor(Loom::Dialog::kButtonTextOver), Loom::Color(0, 0, 0));
  // A colour set on a finished dialog also has to reach the buttons it has already made.
  later->SetColor(Loom::Dialog::kButtonTextOver, Loom::Color(1, 2, 3));
  EXPECT_EQ(later->mNoButton->GetColor(Loom::ButtonWidget::kLabelOver), Loom::Color(1, 2, 3));
  EXPECT_EQ(later->GetColor(Loom::Dialog::kHeader), Loom::Color(255, 255, 255));
}

TEST_F(DialogTest, HeightAndDrawing) {
  auto d = Make(Loom::Dialog::kYesNo, L"foot");
  calls().clear();
  // 48 insets + header 14 - 2 + 10 after it + body 12 (ascent 10 - 2 + descent 4) + 8 + footer
  // line 15 + 8 + button 24 + 8. The measuring context draws on no image.
  EXPECT_EQ(d->ComputeHeight(300), 145);
  EXPECT_EQ(calls(), CallLog{"font.DrawString body 0,8 rgba(0,0,0,255)"});

  // This is 18 more than the computed height, so the text positions below also depend on how the
  // spare room is shared out.
  d->Resize(0, 0, 300, 163);
  RecordingImage screen(800, 600, "screen");
  Loom::Graphics g(&screen);
  // Switched off beforehand so that the last check can tell whether Draw leaves the caller's
  // setting as it was.
  g.SetColorMarkup(false);
  calls().clear();
  d->Draw(&g);
  EXPECT_EQ(Lines(screen.log.begin() + 1, screen.log.begin() + 3),
            (Lines{"DrawRect 12,12,275,138 rgba(255,255,255,255)", "FillRect 12,12,276,1 rgba(255,255,255,255)"}));
  // The graphics object is still alive here, so the log ends with the dialog's own lines. The
  // shadow is 12 wide around a box of 288 x 151: the right strip stops at y 151, where the bottom
  // one begins, so the half-transparent black is never laid on twice.
  EXPECT_EQ(Lines(screen.log.end() - 3, screen.log.end()),
            (Lines{"FillRect 13,13,274,137 rgba(80,80,80,255)", "FillRect 288,24,12,127 rgba(0,0,0,128)",
                   "FillRect 24,151,276,12 rgba(0,0,0,128)"}));
  // Header baseline 24 + 10 - 2; the body centred in 248 below it, one line of 12; the footer
  // one header line and 8 lower.
  EXPECT_EQ(calls(),
            (CallLog{"font.DrawString Hi 144,32 rgba(255,255,255,255)", "font.DrawString body 138,54 rgba(255,255,0,255)",
                     "font.DrawString foot 138,81 rgba(255,255,255,255)"}));
  EXPECT_FALSE(g.GetColorMarkup());
}

class DialogAppTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    // With no factory set for it, the application has to come up with a real Loom::WidgetManager,
    // which the cast in the test relies on.
    Loom::GetAppServiceFactories().widgetManager = nullptr;
  }
};

TEST_F(DialogAppTest, RunUntilAnsweredStepsTheApplicationUntilAButtonIsClicked) {
  TestApp app;
  app.SetUpApp();
  auto* manager = static_cast<Loom::WidgetManager*>(app.GetWidgetManager());
  Loom::Dialog dialog(nullptr, nullptr, 7, true, L"", L"", L"", Loom::Dialog::kYesNo);
  dialog.Resize(100, 100, 300, 200);
  manager->AddWidget(&dialog);
  int steps = 0;
  // RunUntilAnswered doesn't return until there is an answer, so the click has to come from inside
  // the loop it runs. The first two updates do nothing, to show that it keeps stepping; the third
  // presses and releases NO.
  app.onUpdate = [&] {
    if (++steps < 3) return;
    const RECT no = dialog.mNoButton->GetRect();
    manager->MouseDown(no.left + 2, no.top + 2, 1);
    manager->MouseUp(no.left + 2, no.top + 2, 1);
  };
  calls().clear();
  EXPECT_EQ(dialog.RunUntilAnswered(true), 1001);
  // The application hears NO as the dialog id + 3000.
  EXPECT_NE(std::find(calls().begin(), calls().end(), "OnButtonDown 3007"), calls().end());
  EXPECT_NE(std::find(calls().begin(), calls().end(), "OnButtonClick 3007"), calls().end());
  manager->RemoveWidget(&dialog);
}

}  // namespace
}  // namespace app_test
