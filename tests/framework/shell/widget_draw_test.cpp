/*
 * Checks what a single RenderScreen does with a widget tree: placement and clipping, activation,
 * the order of the walk, modal masks and fader effects. Further tests call the colour table, text
 * and digit helpers of one widget directly. Evidence comes from two places: the shared calls() log
 * tells which hooks ran, and the log of a RecordingImage tells which fills and blits reached an
 * image. Tests that compare calls() clear it after building their widgets, so that only the step
 * under test is in it.
 */
#include <gtest/gtest.h>

#include "framework/media/d3d_seams.h"
#include "framework/media/fader_effect.h"
#include "support/recording_image.h"
#include "widget_fixture.h"

namespace app_test {
namespace {

using Lines = std::vector<std::string>;
using test_support::RecordingImage;

class WidgetDrawTest : public WidgetTest {
protected:
  // The body runs after all members are built, so screen exists here although it is declared
  // further down.
  WidgetDrawTest() { manager.SetScreenImage(&screen); }

  // The fills that reached the screen, without the begin and end of the frame.
  Lines Fills() const {
    // A search from position 0 that must also match at 0 is a prefix test, so only lines that
    // start with the operation's name are kept.
    Lines out;
    for (const auto& l : screen.log)
      if (l.rfind("FillRect", 0) == 0 || l.rfind("Blit", 0) == 0) out.push_back(l);
    return out;
  }

  RecordingImage screen{800, 600, "screen"};
};

TEST_F(WidgetDrawTest, WidgetsDrawAtTheirPositionClippedToTheirParent) {
  NamedWidget* a = Add("a", 10, 20, 100, 50);
  NamedWidget* b = Add("b", 90, 40, 30, 30, 0, a);  // sticks out of a on both axes
  NamedWidget* hidden = Add("hidden", 0, 0, 5, 5);
  hidden->mVisible = false;
  NamedWidget* loose = Add("loose", 90, 40, 30, 30, 0, a);
  loose->mClip = false;
  // Set by hand so that the check for false below proves that drawing cleared it.
  b->mDirty = true;
  EXPECT_TRUE(manager.RenderScreen());
  EXPECT_EQ(screen.log.front(), "begin_draw");
  EXPECT_EQ(screen.log.back(), "end_draw");
  // b starts at 10+90, 20+40 = 100,60 and a ends at 110,70, so 10 by 10 is left of its 30 by 30.
  // The third fill belongs to loose, and hidden adds none.
  EXPECT_EQ(Fills(), (Lines{"FillRect 10,20,100,50 rgba(0,0,0,255)", "FillRect 100,60,10,10 rgba(0,0,0,255)",
                            "FillRect 100,60,10,10 rgba(0,0,0,255)"}));
  // The clip of the parent still holds for a child that does not clip itself.
  EXPECT_FALSE(b->mDirty);
  // The graphics object belongs to the frame; the manager must not keep a pointer to it
  // afterwards.
  EXPECT_EQ(manager.mCurrentGraphics, nullptr);
}

TEST_F(WidgetDrawTest, ActivationOnFirstDrawAndChildrenEveryFrame) {
  NamedWidget* a = Add("a", 0, 0, 10, 10);
  NamedWidget* child = Add("child", 0, 0, 5, 5, 0, a);
  manager.RenderScreen();
  // The second frame tells the two rules apart: a stays at 1 while child goes from 2 to 3.
  manager.RenderScreen();
  EXPECT_TRUE(a->mActivated);
  EXPECT_EQ(a->activations, 1);
  // Once as a's child on each frame, and once for its own first drawing.
  EXPECT_EQ(child->activations, 3);
}

TEST_F(WidgetDrawTest, DrawWalkSurvivesRemovalOfSelfAndSibling) {
  NamedWidget* a = Add("a", 0, 0, 10, 10);
  NamedWidget* b = Add("b", 0, 0, 10, 10);
  NamedWidget* c = Add("c", 0, 0, 10, 10);
  // Takes out the next sibling before the walk gets to it, while c below takes out itself in the
  // middle of its own Draw. The widgets stay alive in owned; they only leave the tree.
  a->onDraw = [&] { manager.RemoveWidget(b); };
  c->onDraw = [&] { manager.RemoveWidget(c); };
  calls().clear();
  manager.RenderScreen();
  EXPECT_EQ(calls(), (CallLog{"a.Draw", "c.Draw"}));
  EXPECT_EQ(Order(manager), "a");
}

TEST_F(WidgetDrawTest, ModalMasksApplyBeforeTheModalWidget) {
  NamedWidget* root = Add("root", 0, 0, 10, 10);
  Add("under", 0, 0, 10, 10, 0, root);
  NamedWidget* modal = Add("modal", 0, 0, 10, 10, 0, root);
  Add("over", 0, 0, 10, 10, 0, root);
  // The mask takes drawing from what comes before modal in the walk, even from root, its own
  // parent. The later sibling over is still drawn.
  manager.PushModalRoot(modal, Loom::FlagMasks{0, Loom::kWidgetDraw});
  calls().clear();
  manager.RenderScreen();
  EXPECT_EQ(calls(), (CallLog{"modal.Draw", "over.Draw"}));
}

// An effect that lasts one frame: Activate switches it on and its first Draw switches it off
// again.
class RecordingFader : public Loom::WidgetsFaderEffect {
public:
  bool IsActive() override { return active; }
  void Draw(Loom::Graphics* g) override {
    calls().push_back("fader.Draw");
    active = false;
  }
  void DrawWidget(Loom::Widget* w) override {
    // The cast is unchecked, so this effect may be used only with trees made of NamedWidget.
    calls().push_back("fader.DrawWidget " + static_cast<NamedWidget*>(w)->name);
  }
  void Activate() override {
    calls().push_back("fader.Activate");
    active = true;
  }
  void Update() override { calls().push_back("fader.Update"); }
  bool active = false;
};

TEST_F(WidgetDrawTest, FaderCapturesEverythingBeforeItsTarget) {
  NamedWidget* back = Add("back", 0, 0, 10, 10);
  Add("backChild", 0, 0, 5, 5, 0, back);
  NamedWidget* target = Add("target", 0, 0, 10, 10);
  Add("front", 0, 0, 10, 10);
  auto fader = std::make_shared<RecordingFader>();
  manager.SetEditOverlay(target, fader);
  calls().clear();
  manager.RenderScreen();
  // back and its child are handed to the effect and never run their own Draw. The effect is drawn
  // once, just before the target, and from there on widgets draw themselves.
  EXPECT_EQ(calls(), (CallLog{"fader.Activate", "fader.DrawWidget back", "fader.DrawWidget backChild", "fader.Draw",
                              "target.Draw", "front.Draw"}));
  calls().clear();
  manager.RunUpdate();
  // The effect is updated ahead of the widgets, so its line comes first.
  EXPECT_EQ(calls().front(), "fader.Update");
  // Removing the target clears it; the effect then never becomes inactive in the walk.
  manager.RemoveWidget(target);
  EXPECT_EQ(manager.GetFaderTarget(), nullptr);
  manager.SetEditOverlay(nullptr, nullptr);
}

TEST_F(WidgetDrawTest, BlackFaderDarkensTheCapturedScreen) {
  // Without an application the capture keeps the screen's size.
  struct Capture : RecordingImage {
    Capture() : RecordingImage(800, 600, "capture") {}
    void Create(int, int) override {}
  };
  std::vector<std::shared_ptr<RecordingImage>> captures;
  // The factory stores each image it makes, so the test can read the capture's log after the
  // frame.
  Loom::SetRenderTargetFactory([&] {
    captures.push_back(std::make_shared<Capture>());
    return captures.back();
  });
  Add("back", 10, 10, 20, 20);
  NamedWidget* target = Add("target", 0, 0, 5, 5);
  manager.SetEditOverlay(target, std::make_shared<Loom::BlackWidgetsFaderEffect>());
  manager.RenderScreen();
  // Stops the test here if no capture was made, since the next line reads the first one.
  ASSERT_EQ(captures.size(), 1u);
  // The widget before the target is drawn into the capture. The screen gets it only through the
  // blit, then the half-transparent black cover, then the target on top.
  EXPECT_EQ(captures[0]->log, (Lines{"begin_draw", "FillRect 10,10,20,20 rgba(0,0,0,255)", "end_draw"}));
  // The cover spans the application's area, which is empty without an application.
  EXPECT_EQ(Fills(), (Lines{"Blit capture 0,0 src 0,0,800,600 rgba(255,255,255,255)",
                            "FillRect 0,0,0,0 rgba(0,0,0,128)", "FillRect 0,0,5,5 rgba(0,0,0,255)"}));
  // The factory refers to the local captures, so it must be taken out before that vector is
  // destroyed.
  Loom::SetRenderTargetFactory(nullptr);
}

}  // namespace
}  // namespace app_test

namespace app_test {
namespace {

TEST_F(WidgetTest, ColourTable) {
  NamedWidget* w = Add("w", 0, 0, 10, 10);
  // An index outside the table reads as opaque black, whereas GetColorOr answers with the caller's
  // colour.
  EXPECT_EQ(w->GetColor(3), Loom::Color(0, 0, 0, 255));
  EXPECT_TRUE(w->mColors.empty());  // asking does not grow the table
  EXPECT_EQ(w->GetColorOr(3, Loom::Color(1, 2, 3)), Loom::Color(1, 2, 3));
  ClearDirty();
  // Writing entry 5 of an empty table grows it to six entries; the gap, checked at entry 4, is
  // filled with opaque black.
  w->SetColor(5, Loom::Color(9, 9, 9));
  EXPECT_TRUE(w->mDirty);
  ASSERT_EQ(w->mColors.size(), 6u);
  EXPECT_EQ(w->mColors[4], Loom::Color(0, 0, 0, 255));
  const int rgb[][3] = {{1, 2, 3}, {4, 5, 6}};
  // Replaces the whole table instead of writing into it: six entries become two, each with alpha
  // 255.
  w->SetColorTableRGB(rgb, 2);
  EXPECT_EQ(w->mColors, (std::vector<Loom::Color>{Loom::Color(1, 2, 3, 255), Loom::Color(4, 5, 6, 255)}));
  const int rgba[][4] = {{1, 2, 3, 4}};
  w->SetColorTableRGBA(rgba, 1);
  EXPECT_EQ(w->mColors, (std::vector<Loom::Color>{Loom::Color(1, 2, 3, 4)}));
  // An entry that exists wins over the fallback.
  EXPECT_EQ(w->GetColorOr(0, Loom::Color()), Loom::Color(1, 2, 3, 4));
}

TEST_F(WidgetTest, CentredTextAndItsShadow) {
  NamedWidget* w = Add("w", 0, 0, 100, 30);
  RecordingImage screen(800, 600);
  Loom::Graphics g(&screen);
  g.SetFont(std::make_shared<FixedFont>());
  calls().clear();
  // 7 characters of 6 pixels in 100: x = 29.
  EXPECT_EQ(w->DrawCenteredText(&g, 20, L"abcdefg"), Loom::Rect(29, 10, 42, 14));
  // The shadow's rectangle is 27,13,42,14 and the text's 29,10,42,14. The result encloses both: x
  // from 27 to 71 is 44 wide, y from 10 to 27 is 17 high. The shadow is drawn first so that the
  // text covers it.
  EXPECT_EQ(w->DrawCenteredTextShadowed(&g, 20, L"abcdefg", Loom::Color(255, 255, 255), Loom::Color(0, 0, 0, 128),
                                        POINT{-2, 3}),
            Loom::Rect(27, 10, 44, 17));
  EXPECT_EQ(calls(),
            (CallLog{"font.DrawString abcdefg 29,20 rgba(0,0,0,255)", "font.DrawString abcdefg 27,23 rgba(0,0,0,128)",
                     "font.DrawString abcdefg 29,20 rgba(255,255,255,255)"}));
  // The first text came out in black, so white here shows that the text colour stays set after the
  // call.
  EXPECT_EQ(g.GetColor(), Loom::Color(255, 255, 255));
}

TEST_F(WidgetTest, NumbersFromADigitStrip) {
  NamedWidget* w = Add("w", 0, 0, 10, 10);
  // Zero still takes one digit, and the sign of -5 is not counted. The last value is the largest
  // 32-bit int, whose next power of ten no longer fits the type.
  const std::pair<int, int> digits[] = {{0, 1}, {9, 1}, {10, 2}, {1000, 4}, {-5, 1}, {2147483647, 10}};
  for (const auto& d : digits) EXPECT_EQ(w->CountDigits(d.first), d.second) << d.first;

  RecordingImage screen(800, 600, "screen");
  RecordingImage strip(80, 12, "strip");  // cells of 8
  Loom::Graphics g(&screen);
  g.Translate(100, 0);
  // Each digit advances by its cell of 8 plus the gap of 2. With the translation the first lands
  // at 100+5 = 105, then 115, 125 and 135; the source x is the digit times 8, so 2 is cut from 16.
  w->DrawNumberFromDigitStrip(&g, 1020, 5, 7, &strip, 2);
  EXPECT_EQ(Lines(screen.log.begin() + 1, screen.log.end()),
            (Lines{"Blit strip 105,7 src 8,0,8,12 rgba(255,255,255,255)",
                   "Blit strip 115,7 src 0,0,8,12 rgba(255,255,255,255)",
                   "Blit strip 125,7 src 16,0,8,12 rgba(255,255,255,255)",
                   "Blit strip 135,7 src 0,0,8,12 rgba(255,255,255,255)"}));
}

}  // namespace
}  // namespace app_test
