// The farm screen system on the real game application: the cursor control stays on top of every
// pushed screen without taking clicks, follows the mouse for the cursor manager, and the system
// cursor is hidden over the window only while the game draws its own there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/shell/widget_manager.h"
#include "game/farm/cursor_manager.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/fh_basic_screen.h"
#include "game/screens/options.h"
#include "game/support/screen_harness.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/visual_holders_manager.h"
#include "win32/cursor.h"
#include "win32/input.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;

// A plain square that notes the presses it gets.
class PressPad : public ql::Control {
 public:
  explicit PressPad(std::vector<std::string>& log) : log_(log) {}

 protected:
  void on_select_press(int x, int y) override { log_.push_back("press " + std::to_string(x) + "," + std::to_string(y)); }

 private:
  std::vector<std::string>& log_;
};

// The ShowCursor display counter as it stands.
int system_cursor_count() {
  const int count = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  return count;
}

class FarmScreenSystemTest : public game_test::ScreenHarness {
 protected:
  void set_custom_cursor(bool on) {
    fh::set_custom_cursor_option(on);
    app().apply_custom_cursor_option();
  }
  Loom::Widget* top_widget() {
    const auto& children = screens().widget_manager()->GetChildren();
    return children.empty() ? nullptr : children.back();
  }
  bool cursor_on_top() { return top_widget() == screens().cursor_control()->widget(); }
  bool cursor_in_manager() { return screens().widget_manager()->HasWidget(screens().cursor_control()->widget()); }
  // The mouse at a point of the window's client area.
  void put_mouse(int x, int y) {
    POINT at = {x, y};
    ClientToScreen(app().GetMainWindow(), &at);
    SetCursorPos(at.x, at.y);
  }
};

TEST_F(FarmScreenSystemTest, TheCursorControlStaysOnTopAndClicksPassThroughIt) {
  set_custom_cursor(true);
  std::vector<std::string> log;
  auto first = boost::make_shared<fh::FHBasicScreen>("");
  auto second = boost::make_shared<fh::FHBasicScreen>("");
  auto third = boost::make_shared<fh::FHBasicScreen>("");
  PressPad pad(log);
  pad.set_position({100, 100});
  pad.set_dimensions({60, 40});
  third->control()->add_child(&pad);
  screens().push(first);
  step();
  screens().push_popup(second);
  step();
  screens().push(third);
  step(3);
  ASSERT_EQ(stack().size(), 3u);
  EXPECT_TRUE(cursor_on_top());
  EXPECT_EQ(screens().cursor_control()->dimensions(), quern::math::Dimensions2<int>(app().mWidth, app().mHeight));

  click(120, 110);
  EXPECT_EQ(log, std::vector<std::string>{"press 20,10"});
  // The mouse position reached the cursor manager although the pad and the screen saw it too.
  EXPECT_EQ(app().cursor_manager().position(), quern::math::Point2<int>(120, 110));
  move(300, 200);
  EXPECT_EQ(app().cursor_manager().position(), quern::math::Point2<int>(300, 200));
  // It wants position events only, and leaves them to the others.
  ql::Control& cursor = *screens().cursor_control();
  EXPECT_FALSE(cursor.handle_event(ql::PositionEvent(screens().input(), {1, 1})).handled());
  EXPECT_TRUE(cursor.filter_event(ql::PositionEvent(screens().input(), {1, 1})).accepted());
  EXPECT_FALSE(cursor.filter_event(ql::SelectPressEvent(screens().input())).accepted());
}

TEST_F(FarmScreenSystemTest, TheSystemCursorHidesOnlyOverTheClientAreaWithTheCustomCursorAndNoEditing) {
  screens().push(boost::make_shared<fh::FHBasicScreen>(""));
  step();
  RECT client = {0, 0, 0, 0};
  ASSERT_TRUE(GetClientRect(app().GetMainWindow(), &client));
  const int start_count = system_cursor_count();
  ql::LoomVisualHoldersManager editor;
  ql::set_visual_holders_manager(&editor);

  struct Row {
    const char* where;
    int x;
    int y;
    bool inside;
  };
  const Row rows[] = {
      {"inside", 400, 300, true},
      {"right edge", client.right, 300, true},
      {"bottom edge", 400, client.bottom, true},
      {"outside", client.right + 5, 300, false},
  };
  for (bool custom : {true, false}) {
    for (bool editing : {false, true}) {
      for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.where) + (custom ? ", custom cursor" : ", system cursor") +
                     (editing ? ", editing" : ""));
        set_custom_cursor(custom);
        editing ? editor.enter() : editor.leave();
        put_mouse(row.x, row.y);
        step();
        const bool hidden = custom && !editing && row.inside;
        EXPECT_EQ(screens().system_cursor_shown(), !hidden);
        // The editor shows the cursor once of its own while it edits.
        EXPECT_EQ(system_cursor_count(), start_count + (editing ? 1 : 0) - (hidden ? 1 : 0));
        EXPECT_GE(system_cursor_count(), -1);
        if (hidden) {
          EXPECT_TRUE(cursor_on_top());
        }
      }
    }
  }
  editor.leave();
  ql::set_visual_holders_manager(nullptr);
}

TEST_F(FarmScreenSystemTest, WithTheCustomCursorOffAPushLeavesTheControlOutUntilItIsOnAgain) {
  set_custom_cursor(true);
  put_mouse(400, 300);
  screens().push(boost::make_shared<fh::FHBasicScreen>(""));
  step(2);
  ASSERT_TRUE(cursor_on_top());
  ASSERT_FALSE(screens().system_cursor_shown());

  set_custom_cursor(false);
  screens().push(boost::make_shared<fh::FHBasicScreen>(""));
  step();
  EXPECT_FALSE(cursor_in_manager());
  EXPECT_TRUE(screens().system_cursor_shown());
  step(3);
  EXPECT_FALSE(cursor_in_manager());

  set_custom_cursor(true);
  step();
  EXPECT_TRUE(cursor_on_top());
  EXPECT_FALSE(screens().system_cursor_shown());
}

}  // namespace
