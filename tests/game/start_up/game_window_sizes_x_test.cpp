// The game in a real SDL window, played through the X server as a player plays it: the window
// resized by hand to other sizes and shapes, full screen on screens of 5:4, 4:3 and 16:9, and
// full screen under a window manager (openbox). The pointer moves and clicks through XTest, and the picture is
// read back from the screen: wherever the window shows it, the picture keeps its 4:3 shape, as
// large as it fits and centred, a button lights under the pointer and a click on it acts, and a
// point on the black bars reaches nothing. One Alt+Enter switches once, whether its keys come
// through the keyboard, held down, or sent to the window by another program. Back from another
// program's window, the first click on a button acts, with and without a window manager. The
// display gone under a new game's map ends the session, which saves the game.
//
// Each run starts an X server of its own size (and for one, a window manager) and plays in a
// process of its own, which re-runs the test's body up to its block: the server outlives it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/comics_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/options_screen.h"
#include "game/start_up/game_main_fixture.h"
#include "support/x_session.h"
#include "win32/input.h"

namespace {

using namespace game_main_test;
using test_support::XRect;
using test_support::XServer;
using test_support::XSession;

constexpr const char* kTitle = "Fern Hollow";
// The display the parent started, named to the processes it starts.
constexpr const char* kDisplayVariable = "FH_WINDOW_SIZES_DISPLAY";
constexpr int kPictureWidth = 800, kPictureHeight = 600;
// The window of another program.
constexpr const char* kOtherTitle = "Another program";

// Where the picture shows in a window's inside: the largest 4:3 area, centred.
XRect picture_in(const XRect& window) {
  XRect box = window;
  if (int64_t(window.width) * 3 > int64_t(window.height) * 4) box.width = (window.height * 4 + 1) / 3;
  else box.height = (window.width * 3 + 2) / 4;
  box.x = window.x + (window.width - box.width) / 2;
  box.y = window.y + (window.height - box.height) / 2;
  return box;
}

// The screen point that shows a picture point (the middle of the pixels that show it).
POINT shown_at(const XRect& window, double x, double y) {
  const XRect box = picture_in(window);
  return POINT{box.x + int((x + 0.5) * box.width / kPictureWidth),
               box.y + int((y + 0.5) * box.height / kPictureHeight)};
}

struct Centre {
  double x, y;
};
Centre centre_of(const quern::loom::Control& control) {
  const auto at = control.absolute_position();
  const auto size = control.dimensions();
  return Centre{at.x + size.width / 2.0, at.y + size.height / 2.0};
}

bool near_colour(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 40) return false;
  return true;
}

// The application that counts the Enter presses the window procedure hears.
class CountingApp : public ScriptedApp {
 public:
  using ScriptedApp::ScriptedApp;
  bool HandleDebugKeyEx(int key, bool ctrl, bool alt) override {
    if (key == VK_RETURN) ++enter_downs;
    return ScriptedApp::HandleDebugKeyEx(key, ctrl, alt);
  }
  int enter_downs = 0;
};

// A run's script as steps in turn: each is called every update until it answers true. A step
// that waits for something the game does fails the run when the guard (a failure guard only, far
// beyond what a step takes on a loaded machine) runs out.
class Steps {
 public:
  using Step = std::function<bool(CountingApp&)>;
  void add(const std::string& name, Step step) { steps_.push_back({name, std::move(step)}); }
  // Called every update, before the step.
  std::function<void(CountingApp&)> every;
  void run(CountingApp& app) {
    if (every) every(app);
    if (done()) {
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
      return;
    }
    const bool stuck = std::chrono::steady_clock::now() > started_ + test_support::kWaitGuard;
    if (stuck || app.updates >= app.update_limit - 10) {
      ADD_FAILURE() << "stuck at step " << steps_[next_].name;
      next_ = steps_.size();
      return;
    }
    if (steps_[next_].step(app)) {
      ++next_;
      started_ = std::chrono::steady_clock::now();
    }
  }
  bool done() const { return next_ >= steps_.size(); }
  std::string at() const { return done() ? "the end" : steps_[next_].name; }

 private:
  struct Named {
    std::string name;
    Step step;
  };
  std::vector<Named> steps_;
  size_t next_ = 0;
  // When the current step began.
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

class GameWindowSizesTest : public GameMainTest {
 protected:
  void SetUp() override {
    GameMainTest::SetUp();
    update_limit_ = 200000;
    make_app_ = [](ScriptedApp::Script script) { return std::make_unique<CountingApp>(std::move(script)); };
  }

  // The display for this test's runs: the parent starts a server of the size given (and a window
  // manager when asked) and names it to the processes it starts. False to skip.
  bool use_display(int width, int height, bool window_manager, std::string* why) {
    if (!std::getenv(kDisplayVariable)) {
      server_ = std::make_unique<XServer>(width, height);
      if (server_->display().empty()) {
        *why = "no X server (Xvfb) to start";
        return false;
      }
      if (window_manager && !server_->start_window_manager()) {
        *why = "no window manager (openbox) to start";
        return false;
      }
      setenv(kDisplayVariable, server_->display().c_str(), 1);
    }
    setenv("DISPLAY", std::getenv(kDisplayVariable), 1);
    return true;
  }
  void TearDown() override {
    if (server_) unsetenv(kDisplayVariable);
    server_.reset();
    GameMainTest::TearDown();
  }

  // Plays the steps in a real window, after a new player "Ann" reached the main menu; unless
  // `to_the_end` is false, the run must end after its last step (and not by itself before).
  void play(Steps& steps, bool to_the_end = true) {
    pw::select_backend("sdl");
    bool named = false;
    int on_top = 0;
    std::string last_kind;
    bool at_menu = false;
    const int result = run([&](ScriptedApp& base) {
      auto& app = static_cast<CountingApp&>(base);
      if (!at_menu) {
        const std::string kind = kind_of(app.top());
        on_top = kind == last_kind ? on_top + 1 : 0;
        last_kind = kind;
        if (kind == "new_user" && named && on_top == 20) pw::synthesize_key(app.GetMainWindow(), pw::scancode::Return);
        if (on_top != kSettleUpdates) return;
        if (kind == "main_menu") at_menu = true;
        else skip_to_a_named_player(app, kind, named, on_top);
        if (!at_menu) return;
      }
      steps.run(app);
    });
    EXPECT_EQ(result, 0);
    if (to_the_end) {
      EXPECT_TRUE(steps.done()) << "stopped at " << steps.at();
    }
  }

 public:
  // The runs, each in a process of its own.
  void resized_full_screen_and_alt_enter();
  void full_screen();
  void window_manager();
  void back_from_another_window();
  void display_gone_on_the_map();
  // One run on a screen of the size given; skipped where no server (or manager) can start.
  void play_on(int width, int height, bool window_manager, void (GameWindowSizesTest::*run)()) {
    std::string why;
    if (!use_display(width, height, window_manager, &why)) GTEST_SKIP() << why;
    IN_OWN_PROCESS((this->*run)());
  }

  std::unique_ptr<XServer> server_;
};

// The steps a person takes with a window: look at it, point at a button, click.
class Player {
 public:
  explicit Player(XSession& x) : x_(x) {}

  // The game's window as the screen has it now; false while there is none (between windows).
  bool window(XRect* out) {
    const unsigned long id = x_.find_window(kTitle);
    return id && x_.geometry(id, out);
  }
  unsigned long id() { return x_.find_window(kTitle); }

  // Waits `updates` updates (at least one), then answers true.
  Steps::Step wait(int updates) {
    auto left = std::make_shared<int>(updates);
    return [left](CountingApp&) { return --*left <= 0; };
  }

  // The window reaches the size and, at 0 or more, the place; then a few updates let the game
  // hear of it.
  void settle(Steps& steps, const std::string& name, int width, int height, int x = -1, int y = -1) {
    steps.add(name, [=](CountingApp&) {
      XRect r;
      return window(&r) && r.width == width && r.height == height && (x < 0 || (r.x == x && r.y == y));
    });
    steps.add(name + ", settled", wait(30));
  }

  // The picture's corners on screen match those it had at first, and the bars beside it are black.
  void check_picture(Steps& steps, const std::string& name) {
    steps.add(name + ": the whole picture, centred, with black bars", [this, name](CountingApp&) {
      XRect r;
      if (!window(&r)) return false;
      const XRect box = picture_in(r);
      const POINT corners[4] = {{box.x, box.y},
                                {box.x + box.width - 1, box.y},
                                {box.x, box.y + box.height - 1},
                                {box.x + box.width - 1, box.y + box.height - 1}};
      for (int i = 0; i < 4; ++i) {
        const uint32_t shown = x_.root_pixel(corners[i].x, corners[i].y);
        EXPECT_TRUE(near_colour(shown, first_corners_[i]))
            << name << ": corner " << i << " shows " << std::hex << shown << ", at first " << first_corners_[i];
      }
      if (box.x > r.x) {
        EXPECT_EQ(x_.root_pixel(box.x - 1, box.y + box.height / 2), 0u) << name << ": the left bar";
        EXPECT_EQ(x_.root_pixel(box.x + box.width, box.y + box.height / 2), 0u) << name << ": the right bar";
      }
      if (box.y > r.y) {
        EXPECT_EQ(x_.root_pixel(box.x + box.width / 2, box.y - 1), 0u) << name << ": the bar above";
        EXPECT_EQ(x_.root_pixel(box.x + box.width / 2, box.y + box.height), 0u) << name << ": the bar below";
      }
      return true;
    });
  }

  // The first picture's corners, as the 800 x 600 window shows them: the pointer first leaves
  // through the window's top edge, so that the game's cursor is drawn on none of them.
  void remember_picture(Steps& steps) {
    steps.add("the pointer out through the top", [this](CountingApp&) {
      XRect r;
      if (!window(&r)) return false;
      x_.move_pointer(r.x + r.width / 2, std::max(r.y - 20, 0));
      return true;
    });
    steps.add("the pointer out", wait(30));
    steps.add("the first picture's corners", [this](CountingApp&) {
      XRect r;
      if (!window(&r) || r.width != kPictureWidth || r.height != kPictureHeight) return false;
      first_corners_[0] = x_.root_pixel(r.x, r.y);
      first_corners_[1] = x_.root_pixel(r.x + r.width - 1, r.y);
      first_corners_[2] = x_.root_pixel(r.x, r.y + r.height - 1);
      first_corners_[3] = x_.root_pixel(r.x + r.width - 1, r.y + r.height - 1);
      return true;
    });
  }

  // Options on the main menu lights under the pointer, the game's cursor is drawn there, and a
  // click opens the options; their OK lights and a click closes them, the pointer left where it was.
  void options_round(Steps& steps, const std::string& name) {
    auto pointed = std::make_shared<POINT>();
    steps.add(name + ": the pointer to Options", [this, pointed](CountingApp&) {
      XRect r;
      if (!window(&r)) return false;
      const Centre c = centre_of(fh::main_menu()->options_button());
      *pointed = shown_at(r, c.x, c.y);
      x_.move_pointer(pointed->x, pointed->y);
      return true;
    });
    steps.add(name + ": Options lights", [](CountingApp&) { return fh::main_menu()->options_button().is_active(); });
    // The game's own cursor follows the pointer on its thread: drawn where the pointer is.
    steps.add(name + ": the game's cursor on Options", [](CountingApp& app) {
      const Centre c = centre_of(fh::main_menu()->options_button());
      int cx = -1, cy = -1;
      if (!app.GetD3DInterface()->GetCursorPosition(&cx, &cy)) return true;
      return std::abs(cx - c.x) <= 2 && std::abs(cy - c.y) <= 2;
    });
    steps.add(name + ": a click on Options", [this](CountingApp&) {
      x_.click();
      return true;
    });
    steps.add(name + ": the options open", [](CountingApp& app) {
      const auto& options = fh::main_menu()->options_screen();
      return options && app.top() == options;
    });
    steps.add(name + ": the options settle", wait(kSettleUpdates));
    steps.add(name + ": the pointer to OK", [this, pointed](CountingApp&) {
      XRect r;
      if (!window(&r)) return false;
      const Centre c = centre_of(fh::main_menu()->options_screen()->ok_button());
      *pointed = shown_at(r, c.x, c.y);
      x_.move_pointer(pointed->x, pointed->y);
      return true;
    });
    steps.add(name + ": OK lights", [](CountingApp&) {
      return fh::main_menu()->options_screen()->ok_button().is_active();
    });
    steps.add(name + ": a click on OK", [this](CountingApp&) {
      x_.click();
      return true;
    });
    steps.add(name + ": the options close", [](CountingApp& app) { return kind_of(app.top()) == "main_menu"; });
    steps.add(name + ": the pointer stays where it was", [this, pointed, name](CountingApp&) {
      int px = -1, py = -1;
      EXPECT_TRUE(x_.pointer(&px, &py));
      EXPECT_NEAR(px, pointed->x, 1) << name;
      EXPECT_NEAR(py, pointed->y, 1) << name;
      return true;
    });
  }

  // Another program's window opens beside the game's and takes the focus: the game hears it go.
  void focus_elsewhere(Steps& steps, const std::string& name) {
    auto other = std::make_shared<unsigned long>(0);
    steps.add(name + ": another window opens", [this, other](CountingApp&) {
      *other = x_.open_window(kOtherTitle, XRect{0, 0, 160, 80});
      return true;
    });
    steps.add(name + ": it shows", [this](CountingApp&) { return x_.find_window(kOtherTitle) != 0; });
    steps.add(name + ": it takes the focus", [this, other](CountingApp&) {
      x_.focus(*other);
      return true;
    });
    steps.add(name + ": the game lost the focus", [](CountingApp& app) { return !app.mHasFocus; });
  }

  // A point on a bar beside Options is outside the game's window: nothing lights, the game's
  // cursor gives way to the system's, and a click there opens nothing. The pointer goes there from
  // a bare point of the picture, as a hand moves it.
  void bar_round(Steps& steps, const std::string& name) {
    steps.add(name + ": the pointer to the sky", [this](CountingApp&) {
      XRect r;
      if (!window(&r)) return false;
      const POINT sky = shown_at(r, 60, 60);
      x_.move_pointer(sky.x, sky.y);
      return true;
    });
    steps.add(name + ": the pointer in the sky", wait(20));
    steps.add(name + ": the pointer to a bar", [this, name](CountingApp&) {
      XRect r;
      if (!window(&r)) return false;
      const XRect box = picture_in(r);
      const Centre c = centre_of(fh::main_menu()->options_button());
      const POINT options = shown_at(r, c.x, c.y);
      if (box.x > r.x) x_.move_pointer(r.x + (box.x - r.x) / 2, options.y);
      else if (box.y > r.y) x_.move_pointer(options.x, r.y + (box.y - r.y) / 2);
      else ADD_FAILURE() << name << ": no bar";
      return true;
    });
    steps.add(name + ": the pointer on the bar", [](CountingApp& app) { return !app.mMouseIn; });
    steps.add(name + ": nothing lights; a click", [this, name](CountingApp&) {
      const auto menu = fh::main_menu();
      for (const quern::loom::StringButton* b : {&menu->adventure_button(), &menu->options_button(),
                                                 &menu->highscores_button(), &menu->exit_button(),
                                                 &menu->change_user_button()})
        EXPECT_FALSE(b->is_active()) << name;
      x_.click();
      return true;
    });
    steps.add(name + ": after the click", wait(30));
    steps.add(name + ": nothing opened", [name](CountingApp& app) {
      EXPECT_EQ(kind_of(app.top()), "main_menu") << name;
      EXPECT_FALSE(app.mMouseIn) << name;
      return true;
    });
  }

  // Alt+Enter to full screen: the whole screen, the whole picture centred with black bars where
  // the screen is not 4:3, the button under the pointer lit and clicked, the bars reaching nothing.
  void full_screen_round(Steps& steps) {
    alt_enter(steps, "Alt+Enter", false);
    settle(steps, "full screen", x_.screen_width(), x_.screen_height(), 0, 0);
    check_picture(steps, "full screen");
    options_round(steps, "full screen");
    if (x_.screen_width() * 3 != x_.screen_height() * 4) bar_round(steps, "full screen");
  }

  // Alt+Enter typed on the keyboard, and the new mode's window.
  void alt_enter(Steps& steps, const std::string& name, bool to_windowed) {
    steps.add(name, [this](CountingApp&) {
      x_.key("Alt_L", true);
      x_.key("Return", true);
      x_.key("Return", false);
      x_.key("Alt_L", false);
      return true;
    });
    steps.add(name + ": the mode switched",
              [to_windowed](CountingApp& app) { return app.IsWindowed() == to_windowed && app.mHasFocus; });
  }

  XSession& x_;
  uint32_t first_corners_[4] = {};
};

// The windowed flag at every change, from the first update on.
struct Modes {
  std::vector<bool> seen;
  void note(const CountingApp& app) {
    if (seen.empty() || seen.back() != app.IsWindowed()) seen.push_back(app.IsWindowed());
  }
};

// Resized by hand to a table of sizes (moved to stay on the screen), full screen and back,
// Alt+Enter sent to the window and held down: on a 16:9 screen without a window manager.
void GameWindowSizesTest::resized_full_screen_and_alt_enter() {
  XSession x;
  ASSERT_TRUE(x.ready());
  Player player(x);
  Steps steps;
  Modes modes;
  steps.every = [&](CountingApp& app) { modes.note(app); };
  player.settle(steps, "the first window", kPictureWidth, kPictureHeight);
  XRect first;
  steps.add("the first window's place", [&](CountingApp&) { return player.window(&first); });
  player.remember_picture(steps);
  player.options_round(steps, "800 x 600");
  struct Size {
    int width, height;
  };
  for (const Size s : {Size{1024, 700}, Size{500, 400}, Size{1600, 900}, Size{640, 600}, Size{800, 600}}) {
    const std::string name = std::to_string(s.width) + " x " + std::to_string(s.height);
    const int left = (x.screen_width() - s.width) / 2, top = (x.screen_height() - s.height) / 2;
    steps.add(name, [&player, &x, s, left, top](CountingApp&) {
      x.move_resize(player.id(), left, top, s.width, s.height);
      return true;
    });
    player.settle(steps, name, s.width, s.height, left, top);
    player.check_picture(steps, name);
    player.options_round(steps, name);
    if (s.width != kPictureWidth) player.bar_round(steps, name);
  }

  // Full screen: the picture 1440 x 1080 between bars on the sides.
  player.full_screen_round(steps);

  // Back: the 800 x 600 window.
  player.alt_enter(steps, "Alt+Enter again", true);
  // The game places a new window as it placed the first (fit and centred).
  steps.add("windowed again, where the first was", [&](CountingApp&) {
    XRect r;
    return player.window(&r) && r.width == kPictureWidth && r.height == kPictureHeight && r.x == first.x &&
           r.y == first.y;
  });

  // Alt and Enter sent to the window by another program, their releases lost with the window:
  // one switch, and the window stays.
  auto sent_to = std::make_shared<unsigned long>(0);
  steps.add("Alt+Enter sent to the window", [&, sent_to](CountingApp&) {
    *sent_to = player.id();
    x.send_key(*sent_to, "Alt_L", true, false);
    x.send_key(*sent_to, "Return", true, true);
    return true;
  });
  steps.add("the sent Alt+Enter switched", [](CountingApp& app) { return !app.IsWindowed() && app.mHasFocus; });
  steps.add("the releases to the window gone", [&, sent_to](CountingApp&) {
    x.send_key(*sent_to, "Return", false, true);
    x.send_key(*sent_to, "Alt_L", false, false);
    return true;
  });
  auto stable_since = std::make_shared<std::chrono::steady_clock::time_point>();
  auto stable_updates = std::make_shared<int>(0);
  steps.add("the window stays for 5 s", [stable_since, stable_updates](CountingApp&) {
    if ((*stable_updates)++ == 0) *stable_since = std::chrono::steady_clock::now();
    return *stable_updates > 300 && std::chrono::steady_clock::now() - *stable_since > std::chrono::seconds(5);
  });

  // Alt+Enter held down: the keyboard repeats Enter into the new window; one switch.
  auto downs = std::make_shared<int>(0);
  steps.add("Alt+Enter held", [&, downs](CountingApp& app) {
    x.key("Alt_L", true);
    x.key("Return", true);
    *downs = app.enter_downs;
    return true;
  });
  steps.add("held: the mode switched", [](CountingApp& app) { return app.IsWindowed() && app.mHasFocus; });
  steps.add("held: Enter repeats in the new window",
            [downs](CountingApp& app) { return app.enter_downs >= *downs + 10; });
  steps.add("held: released", [&](CountingApp&) {
    x.key("Return", false);
    x.key("Alt_L", false);
    return true;
  });
  steps.add("held: after the release", player.wait(60));
  // And the next Alt+Enter is a new press again.
  player.alt_enter(steps, "Alt+Enter after the held one", false);
  steps.add("the last mode settles", player.wait(30));

  play(steps);
  EXPECT_EQ(modes.seen, (std::vector<bool>{true, false, true, false, true, false}))
      << "windowed; full screen and back; the sent Alt+Enter; the held one; the last";
  EXPECT_GT(x.errors(), 0) << "the releases sent to the window gone were refused";
}

// Full screen on a screen of another shape: the whole picture, centred, and a click reaches the
// button shown under the pointer.
void GameWindowSizesTest::full_screen() {
  XSession x;
  ASSERT_TRUE(x.ready());
  Player player(x);
  Steps steps;
  player.settle(steps, "the first window", kPictureWidth, kPictureHeight);
  player.remember_picture(steps);
  player.full_screen_round(steps);
  play(steps);
}

// Under a window manager: the framed window plays; Alt+Enter asks the manager for full screen,
// which shows the whole picture, and gives the framed 800 x 600 window back.
void GameWindowSizesTest::window_manager() {
  XSession x;
  ASSERT_TRUE(x.ready());
  ASSERT_TRUE(x.window_manager_runs());
  Player player(x);
  Steps steps;
  player.settle(steps, "the first window", kPictureWidth, kPictureHeight);
  player.remember_picture(steps);
  player.options_round(steps, "framed");
  player.full_screen_round(steps);
  player.alt_enter(steps, "Alt+Enter again", true);
  player.settle(steps, "framed again", kPictureWidth, kPictureHeight);
  player.options_round(steps, "framed again");
  play(steps);
}

// Back from another program's window: the one click on Options opens them, whether it is the
// click that brings the window back (a window manager gives the focus with it) or one that
// reaches the window while the other keeps the focus (no window manager gives it).
void GameWindowSizesTest::back_from_another_window() {
  XSession x;
  ASSERT_TRUE(x.ready());
  const bool managed = x.window_manager_runs();
  Player player(x);
  Steps steps;
  player.settle(steps, "the first window", kPictureWidth, kPictureHeight);
  player.focus_elsewhere(steps, "another window");
  player.options_round(steps, "back");
  if (managed) steps.add("the window manager gave the focus back", [](CountingApp& app) { return app.mHasFocus; });
  play(steps);
}

// A new game's map on the screen, the display goes away under the game (its connection closed
// from the server's side, as when the X server ends at a log-off): the session ends as at the
// session manager's signal, the player's record and options are written again, and the run ends
// with 0 (not in Xlib's exit).
void GameWindowSizesTest::display_gone_on_the_map() {
  XSession x;
  Player player(x);
  Steps steps;
  player.settle(steps, "the first window", kPictureWidth, kPictureHeight);
  steps.add("adventure", [](CountingApp& app) {
    app.click(fh::main_menu()->adventure_button());
    return true;
  });
  auto settled = std::make_shared<int>(0);
  // A screen of the kind on top for long enough to take clicks.
  auto settled_on = [settled](CountingApp& app, const char* kind) {
    *settled = kind_of(app.top()) == kind ? *settled + 1 : 0;
    return *settled >= kSettleUpdates;
  };
  steps.add("the comic", [settled_on](CountingApp& app) { return settled_on(app, "comics"); });
  steps.add("the comic's OK", [](CountingApp& app) {
    app.click(boost::dynamic_pointer_cast<fh::ComicsScreen>(app.top())->ok_button());
    return true;
  });
  steps.add("the map", [settled_on](CountingApp& app) { return settled_on(app, "global_map"); });
  // What the end of the session writes, gone from the disk: the game keeps it in memory.
  auto written = std::make_shared<std::vector<fs::path>>();
  steps.add("the game's files put aside", [written](CountingApp&) {
    for (const auto& entry : fs::recursive_directory_iterator(data_folder())) {
      const std::string name = entry.path().filename().string();
      if (name == "user.dat" || name == "config_user.cfg.xml") written->push_back(entry.path());
    }
    EXPECT_EQ(written->size(), 2u) << "the player's record and options";
    for (const fs::path& file : *written) fs::remove(file);
    return true;
  });
  steps.add("the display gone", [&player, &x](CountingApp&) {
    x.cut_off_owner(player.id());
    return true;
  });
  steps.add("the session's end", [](CountingApp&) { return false; });
  play(steps, false);
  EXPECT_EQ(steps.at(), "the session's end");
  for (const fs::path& file : *written) EXPECT_TRUE(fs::exists(file)) << file << " not written at the end";
}

TEST_F(GameWindowSizesTest, TheDisplayGoneOnTheMapEndsTheSessionAndSaves) {
  play_on(1024, 768, false, &GameWindowSizesTest::display_gone_on_the_map);
}

TEST_F(GameWindowSizesTest, AResizedWindowFullScreenAndAltEnterOnA16x9Screen) {
  play_on(1920, 1080, false, &GameWindowSizesTest::resized_full_screen_and_alt_enter);
}

TEST_F(GameWindowSizesTest, FullScreenOnA5x4Screen) { play_on(1280, 1024, false, &GameWindowSizesTest::full_screen); }

TEST_F(GameWindowSizesTest, FullScreenOnA4x3Screen) { play_on(1024, 768, false, &GameWindowSizesTest::full_screen); }

TEST_F(GameWindowSizesTest, FullScreenAndBackUnderAWindowManager) {
  play_on(1280, 1024, true, &GameWindowSizesTest::window_manager);
}

TEST_F(GameWindowSizesTest, BackFromAnotherWindowTheFirstClickActsUnderAWindowManager) {
  play_on(1024, 768, true, &GameWindowSizesTest::back_from_another_window);
}

TEST_F(GameWindowSizesTest, BackFromAnotherWindowTheFirstClickActsWithoutAWindowManager) {
  play_on(1024, 768, false, &GameWindowSizesTest::back_from_another_window);
}

}  // namespace
