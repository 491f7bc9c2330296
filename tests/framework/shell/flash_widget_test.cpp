/*
 * Runs the Flash widget against a scripted control that logs each call it receives and answers as
 * the test has set it up. The tests cover where the control comes from, how it is hosted and
 * released, how a movie starts, pauses and ends, and what passes between widget and control: mouse
 * messages, invalidated areas and script commands. The script is shared state, reset before each
 * test, and TakeLog empties its log so that a check sees just the calls since the last one. Tests
 * that start or update a movie also create a TestApp, whose focus flag decides whether the movie
 * may play.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app_fixture.h"
#include "framework/shell/flash_widget.h"
#include "framework/shell/widget_manager.h"
#include "platform/modules.h"
#include "platform/ole.h"
#include "scripted_flash_control.h"
#include "support/recording_image.h"

namespace app_test {

namespace {

// Keeps the movie events as text in the order they arrive; the id in front of each tells which
// widget sent it.
class MovieListener : public Loom::FlashWidgetListener {
public:
  void OnMovieFinished(int id) override { events.push_back("finished " + std::to_string(id)); }
  void OnMovieCommand(int id, const std::string& command, const std::string& arguments) override {
    events.push_back("command " + std::to_string(id) + " " + command + " / " + arguments);
  }
  std::vector<std::string> events;
};

class FlashWidgetTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    // Starts from a fresh script, then installs the module, so by default a widget gets its
    // control from there. Tests that want another source remove the module before they build the
    // widget.
    flashScript() = FlashScript();
    InstallFlashModule();
  }
  void TearDown() override {
    RemoveFlashModule();
    // Class registrations last beyond a single test, so they are dropped here along with the
    // module.
    platform::ole::reset_classes();
    AppTest::TearDown();
  }
  std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(flashScript().log);
    return log;
  }
  MovieListener listener;
};

// What the widget does with a new control, in this order, whether it came from the module or from
// a registered class. The site is set before the control is activated, and the event connection
// comes last.
const std::vector<std::string> kHostingCalls = {
    "SetClientSite site",
    "QueryInterface IShockwaveFlash",
    "put_WMode Transparent",
    "DoVerb -5 site 0",
    "QueryInterface IOleInPlaceObjectWindowless",
    "QueryInterface IConnectionPointContainer",
    "FindConnectionPoint events",
    "Advise",
};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(FlashWidgetTest, TheControlComesFromTheModuleAndIsReleasedInOrder) {
  {
    // The block ends the widget's life before the second log is taken. Release undoes the hosting
    // backwards: events are disconnected, the control is closed, then its site is cleared.
    Loom::FlashWidget widget(4, &listener);
    EXPECT_EQ(TakeLog(), Joined({"DllGetClassObject flash IClassFactory", "CreateInstance IOleObject",
                                 "QueryInterface IOleObject", "Factory.Release"},
                                kHostingCalls));
    EXPECT_EQ(widget.mBackReferences, 2);
    EXPECT_EQ(platform::module_load_count("flash.ocx"), 1);
  }
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Unadvise 7", "Close 1", "SetClientSite null"}));
  EXPECT_EQ(flashScript().liveControls, 0);
  // The count falls back to 0, so the widget let go of the module along with the control.
  EXPECT_EQ(platform::module_load_count("flash.ocx"), 0);
}

TEST_F(FlashWidgetTest, WithoutTheModuleTheRegisteredClassServes) {
  // The widget looks for the module first; with it gone, the class is created through COM, and
  // hosting goes on as before.
  RemoveFlashModule();
  RegisterFlashClass();
  Loom::FlashWidget widget(4, &listener);
  EXPECT_EQ(TakeLog(), Joined({"CoCreateInstance IOleObject", "QueryInterface IOleObject"}, kHostingCalls));
}

TEST_F(FlashWidgetTest, TheSystemStandInEndsEveryMovieAtOnceAndSaysSoOnce) {
  RemoveFlashModule();
  TestApp app;
  // Two widgets in a row show that each movie ends with its own event, while the notice about
  // missing support is given once.
  for (int i = 0; i < 2; ++i) {
    Loom::FlashWidget widget(i, &listener);
    EXPECT_TRUE(widget.StartMovie("logo.swf"));
    widget.Update();
    EXPECT_EQ(widget.mPlayState, Loom::FlashWidget::kFinished);
  }
  EXPECT_EQ(listener.events, (std::vector<std::string>{"finished 0", "finished 1"}));
  int notes = 0;
  for (const std::string& n : platform::ole::notices()) notes += n.find("Flash movies are not supported") != std::string::npos;
  EXPECT_EQ(notes, 1);
}

TEST_F(FlashWidgetTest, WithoutAnyControlTheMovieEndsAtOnce) {
  RemoveFlashModule();
  platform::ole::register_class(ShockwaveFlashObjects::CLSID_ShockwaveFlash, nullptr);
  TestApp app;
  Loom::FlashWidget widget(6, &listener);
  EXPECT_EQ(widget.mFlash, nullptr);
  EXPECT_TRUE(widget.StartMovie("logo.swf"));
  widget.Update();
  widget.MouseDownButton(1, 1, 0, 1);
  EXPECT_EQ(listener.events, (std::vector<std::string>{"finished 6"}));
}

TEST_F(FlashWidgetTest, StartPlaysTheAbsoluteMovieAndUpdatesReportTheEnd) {
  TestApp app;
  Loom::FlashWidget widget(9, &listener);
  TakeLog();
  EXPECT_TRUE(widget.StartMovie("intro\\logo.swf"));
  // Absolute against the current folder, in the framework's own spelling.
  std::string cwd = std::filesystem::current_path().string();
  for (char& c : cwd)
    if (c == '/') c = '\\';
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"put_Movie " + cwd + "\\intro\\logo.swf", "Play"}));

  // The first update finds the movie playing and reports nothing. The second finds it stopped and
  // tells the listener.
  widget.Update();
  flashScript().playing = false;
  widget.Update();
  widget.Update();  // finished is final: nobody asks again
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"IsPlaying", "IsPlaying"}));
  EXPECT_EQ(listener.events, (std::vector<std::string>{"finished 9"}));

  // A failing Play makes StartMovie return false.
  flashScript().playResult = E_FAIL;
  EXPECT_FALSE(widget.StartMovie("again.swf"));
}

TEST_F(FlashWidgetTest, FocusLossPausesOnceAndItsReturnPlaysAgain) {
  TestApp app;
  Loom::FlashWidget widget(1, &listener);
  widget.StartMovie("m.swf");
  TakeLog();
  app.mHasFocus = false;
  widget.Update();
  // The second update without focus must not pause again: a pause count of 2 would not be undone
  // by the single resume when the focus returns.
  widget.Update();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"StopPlay"}));
  EXPECT_EQ(widget.mPauseCount, 1);
  app.mHasFocus = true;
  widget.Update();
  // The update that sees the focus return starts the movie again and then asks in the same pass
  // whether it is playing.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Play", "IsPlaying"}));
  EXPECT_EQ(widget.mPlayState, Loom::FlashWidget::kPlaying);
}

TEST_F(FlashWidgetTest, AMovieMadeWhileTheFocusIsAwayStillPlaysAndEnds) {
  TestApp app;
  app.mHasFocus = false;
  Loom::FlashWidget widget(1, &listener);
  // The flag is set although no pause has been counted. When the focus returns, the count has to
  // stay at 0, since StartMovie plays the movie only if it isn't paused.
  EXPECT_TRUE(widget.mPausedForFocusLoss);
  app.mHasFocus = true;
  widget.Update();  // the focus is back: the pause that never was is not undone below zero
  EXPECT_EQ(widget.mPauseCount, 0);
  TakeLog();
  widget.StartMovie("m.swf");
  EXPECT_EQ(TakeLog().back(), "Play");
  flashScript().playing = false;
  widget.Update();
  EXPECT_EQ(listener.events, (std::vector<std::string>{"finished 1"}));
}

TEST_F(FlashWidgetTest, AnEndWhilePausedIsNotReported) {
  TestApp app;
  Loom::FlashWidget widget(1, &listener);
  widget.PauseMovie();
  TakeLog();
  widget.StartMovie("m.swf");
  EXPECT_EQ(TakeLog().size(), 1u);  // the movie is set, not played
  flashScript().playing = false;
  // A paused widget still asks the control and takes on the finished state, but the listener isn't
  // told.
  widget.Update();
  EXPECT_EQ(widget.mPlayState, Loom::FlashWidget::kFinished);
  EXPECT_TRUE(listener.events.empty());
  widget.ResumeMovie();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"IsPlaying"}));  // finished: resuming plays nothing
}

TEST_F(FlashWidgetTest, OnlyLeftButtonsReachTheControlInManagerCoordinates) {
  TestApp app;
  Loom::WidgetManager manager(&app);
  Loom::Widget parent;
  parent.Resize(100, 50, 400, 300);
  Loom::FlashWidget widget(1, &listener);
  widget.Resize(10, 20, 200, 100);
  manager.AddWidget(&parent);
  parent.AddWidget(&widget);
  TakeLog();

  // The third argument is the mouse button, with 0 for the left one. These two presses of other
  // buttons and the drag that follows must leave no trace in the log.
  widget.MouseDownButton(5, 6, 1, 1);
  widget.MouseUpButton(5, 6, 2, 1);
  widget.MouseDrag(7, 8);  // the left button is not down
  widget.MouseDownButton(5, 6, 0, 1);
  // Marks the left button as held, which is what lets the next drag through.
  manager.mPhysicalButtons = 1;
  widget.MouseDrag(7, 8);
  widget.MouseUpButton(9, 9, 0, 1);
  widget.MouseMove(3, 4);
  // Positions are the sum of the offsets of parent, widget and mouse: 100 + 10 + 5 = 115 and 50 +
  // 20 + 6 = 76. The messages are the Windows ones for left button down (0x201), mouse move
  // (0x200) and left button up (0x202).
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                           "OnWindowMessage 0x201 keys 1 at 115,76",
                           "OnWindowMessage 0x200 keys 1 at 117,78",
                           "OnWindowMessage 0x202 keys 0 at 119,79",
                           "OnWindowMessage 0x200 keys 0 at 113,74",
                       }));
  parent.RemoveWidget(&widget);
  manager.RemoveWidget(&parent);
}

TEST_F(FlashWidgetTest, InvalidationsGrowTheDirtyRectangle) {
  Loom::FlashWidget widget(1, &listener);
  TakeLog();
  widget.Resize(10, 20, 200, 100);
  // The control takes edges and not sizes: 10 + 200 = 210 and 20 + 100 = 120.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"QueryInterface IOleInPlaceObject",
                                                 "SetObjectRects 10,20,210,120 clip 10,20,210,120"}));
  widget.mRedraw = false;
  RECT a{30, 40, 50, 60};
  RECT b{5, 45, 40, 70};
  EXPECT_EQ(InvalidateThroughSite(&a), S_OK);
  EXPECT_EQ(widget.mDirtyRect.x, 30);
  EXPECT_EQ(widget.mDirtyRect.width, 20);
  EXPECT_TRUE(widget.mRedraw);
  // The dirty area grows to the smallest rectangle around both: x from 5 to 50 and y from 40 to
  // 70, so 45 x 30.
  InvalidateThroughSite(&b);
  EXPECT_EQ(widget.mDirtyRect.x, 5);
  EXPECT_EQ(widget.mDirtyRect.y, 40);
  EXPECT_EQ(widget.mDirtyRect.width, 45);
  EXPECT_EQ(widget.mDirtyRect.height, 30);
  // A null rectangle means the whole widget.
  InvalidateThroughSite(nullptr);
  EXPECT_EQ(widget.mDirtyRect.x, 10);
  EXPECT_EQ(widget.mDirtyRect.width, 200);
}

TEST_F(FlashWidgetTest, ScriptCommandsReachTheListener) {
  Loom::FlashWidget widget(3, &listener);
  // COM passes arguments last first, so the command "quit" comes second here and its arguments
  // first. With a single argument the event is accepted but no command is sent on. The next two
  // events are accepted silently as well, while 151 is refused as unknown.
  EXPECT_EQ(FireEvent(150, {u"args here", u"quit"}), S_OK);
  EXPECT_EQ(FireEvent(150, {u"one"}), S_OK);
  EXPECT_EQ(FireEvent(1958, {}), S_OK);
  EXPECT_EQ(FireEvent(-609, {}), S_OK);
  EXPECT_EQ(FireEvent(151, {}), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(listener.events, (std::vector<std::string>{"command 3 quit / args here"}));
}

TEST_F(FlashWidgetTest, TheBackgroundIsTheColourAndThenThePicture) {
  Loom::FlashWidget widget(1, &listener);
  widget.Resize(0, 0, 30, 20);
  test_support::RecordingImage screen(100, 100, "screen");
  test_support::RecordingImage picture(64, 64, "movie");
  Loom::Graphics g(&screen);
  screen.log.clear();
  widget.DrawBackground(&g);
  EXPECT_TRUE(screen.log.empty());  // nothing to draw yet

  widget.mDrawBackground = true;
  widget.mBackgroundColor = Loom::Color(10, 20, 30);
  widget.mPicture = &picture;
  widget.mPictureSource = Loom::Rect(4, 5, 16, 0);  // no height: the whole picture
  widget.DrawBackground(&g);
  widget.mPictureSource = Loom::Rect(4, 5, 16, 8);
  widget.DrawBackground(&g);
  std::vector<std::string> drawn;
  // Keeps the fills and blits and cuts off their colours. Each of the two calls with a background
  // gives a fill and then a blit, hence four lines.
  for (const std::string& line : screen.log)
    if (line.rfind("FillRect", 0) == 0 || line.rfind("Blit", 0) == 0) drawn.push_back(line.substr(0, line.find(" rgba")));
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0], "FillRect 0,0,30,20");
  EXPECT_EQ(drawn[1], "Blit movie 0,0 src 0,0,64,64");
  EXPECT_EQ(drawn[3], "Blit movie 0,0 src 4,5,16,8");
}

}  // namespace

}  // namespace app_test
