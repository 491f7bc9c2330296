// The basic button driven by scripted mouse input: the order of its hooks and functions, events
// another control took, hiding against disabling, its own cursor, the mask hit test, the
// tooltip, and the state sounds.
#include "src/quern/loom/gui/basic_button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/input.h"
#include "src/quern/loom/property_managers.h"
#include "tests/quern/loom/controls/button_fixture.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
using editor_test::Point;

class BasicButtonTest : public ButtonTest {
 protected:
  // A top-level button at (20, 20), 40 by 30, writing its hooks into `trace`: the state words
  // through a sound player (with " while selected" when the flag is still set), and its
  // click, double-click and activation functions.
  std::unique_ptr<ql::BasicButton> make_button(Point at = {20, 20}) {
    auto b = std::make_unique<ql::BasicButton>();
    b->set_position(at);
    b->set_dimensions({40, 30});
    ql::BasicButton* raw = b.get();
    b->set_sound_player([this, raw](const std::string& word) {
      trace.push_back(word + (word == "deselected" && raw->is_selected() ? " while selected" : ""));
    });
    b->set_on_click([this] { trace.push_back("click"); });
    b->set_on_double_click([this] { trace.push_back("double click"); });
    b->set_on_activation([this](bool on) { trace.push_back(on ? "activation on" : "activation off"); });
    widgets().AddWidget(b->widget());
    return b;
  }
  int cursor_kind() const { return app->GetCursorKind(); }

  Log trace;
};

TEST_F(BasicButtonTest, HooksFollowThePressAndReleaseAsTheButtonSeesThem) {
  enum Kind { kMove, kDown, kUp, kDouble };
  struct Step {
    Kind kind;
    int x;
    int y;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Log trace;
  } cases[] = {
      {"press, move off, release",
       {{kMove, 30, 30}, {kDown, 30, 30}, {kMove, 100, 100}, {kUp, 100, 100}},
       {"activated", "activation on", "selected", "deactivated", "activation off", "deselected while selected"}},
      {"press and release over it",
       {{kDown, 30, 30}, {kUp, 31, 31}},
       {"activated", "activation on", "selected", "click", "deselected while selected"}},
      // The release never came: the next press deselects, the flag already false in the hook.
      {"press on a button still selected", {{kDown, 30, 30}, {kDown, 30, 30}}, {"activated", "activation on", "selected", "deselected"}},
      {"double click",
       {{kDown, 30, 30}, {kUp, 30, 30}, {kDouble, 30, 30}, {kUp, 30, 30}},
       {"activated", "activation on", "selected", "click", "deselected while selected", "double click"}},
      {"release without a press, moves within", {{kMove, 25, 25}, {kMove, 50, 40}, {kUp, 50, 40}}, {"activated", "activation on"}},
      {"press elsewhere, release over it", {{kDown, 5, 5}, {kUp, 30, 30}}, {"activated", "activation on"}},
      {"double click elsewhere", {{kMove, 5, 5}, {kDouble, 5, 5}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    move(0, 0);
    trace.clear();
    auto button = make_button();
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case kMove:
          move(s.x, s.y);
          break;
        case kDown:
          press(s.x, s.y);
          break;
        case kUp:
          release(s.x, s.y);
          break;
        case kDouble:
          move(s.x, s.y);
          widgets().MouseDown(s.x, s.y, 2);
          break;
      }
    }
    EXPECT_EQ(trace, c.trace);
  }
}

TEST_F(BasicButtonTest, AnEventAControlAboveHandledIsTakenAndTheButtonMovesAsIfNotHit) {
  auto below = make_button({20, 20});
  auto above = make_button({40, 20});
  // Where the two overlap the upper one handles the move, and the lower one stays quiet.
  move(30, 30);
  ASSERT_TRUE(below->is_active());
  trace.clear();
  move(45, 30);
  EXPECT_TRUE(above->is_active());
  EXPECT_FALSE(below->is_active());
  EXPECT_EQ(trace, (Log{"activated", "activation on", "deactivated", "activation off"}));

  // A press the upper one took leaves the lower one unselected.
  press(45, 30);
  EXPECT_TRUE(above->is_selected());
  EXPECT_FALSE(below->is_selected());
  release(45, 30);

  // A release taken by a control above: deselected, but no click, and not handled here.
  press(25, 30);
  ASSERT_TRUE(below->is_selected());
  RecordingControl blocker(&tracking, "blocker");
  blocker.set_position({0, 0});
  blocker.set_dimensions({200, 200});
  widgets().AddWidget(blocker.widget());
  blocker.set_event_filter([](const ql::events::Event&, ql::Control*) { return ql::EventFilterResult(true); });
  blocker.set_event_handler([](const ql::events::Event&, ql::Control*) { return ql::EventHandleResult(true); });
  trace.clear();
  widgets().MouseUp(25, 30, 1);
  EXPECT_EQ(trace, (Log{"deselected while selected"}));
  EXPECT_FALSE(below->is_selected());

  // The button's own answers when nobody took the event before it.
  ql::Input input;
  input.set_cursor_position({25, 30});
  const ql::PositionEvent moved(input, {0, 0});
  EXPECT_TRUE(below->handle_event(moved).handled()) << "handled while over it, also when active already";
  EXPECT_TRUE(below->handle_event(moved).handled());
  const ql::SelectReleaseEvent stray(input);
  EXPECT_FALSE(below->handle_event(stray).handled()) << "a release of nothing selected";
  const ql::SelectPressEvent down(input);
  EXPECT_TRUE(below->handle_event(down).handled());
  input.set_cursor_position({150, 150});
  EXPECT_TRUE(below->handle_event(stray).handled()) << "a release elsewhere is still the button's";
  EXPECT_FALSE(below->handle_event(moved).handled());
  EXPECT_FALSE(below->handle_event(ql::WheelEvent(input, 120)).handled());
}

TEST_F(BasicButtonTest, FiltersEveryCursorEventAndNothingElse) {
  ql::BasicButton b;
  ql::Input input;
  EXPECT_TRUE(b.filter_event(ql::PositionEvent(input, {1, 1})).accepted());
  EXPECT_TRUE(b.filter_event(ql::WheelEvent(input, 120)).accepted());
  EXPECT_TRUE(b.filter_event(ql::ContextPressEvent(input)).accepted());
  EXPECT_FALSE(b.filter_event(ql::KeyPressEvent(input, 13)).accepted());
  EXPECT_FALSE(b.filter_event(ql::events::Event()).accepted());
}

TEST_F(BasicButtonTest, HidingAHoveredButtonClearsItQuietlyAndDisablingDeactivatesIt) {
  auto b = make_button();
  press(30, 30);
  ASSERT_TRUE(b->is_engaged());
  trace.clear();
  b->hide();
  EXPECT_EQ(trace, Log{});
  EXPECT_FALSE(b->is_active());
  EXPECT_FALSE(b->is_selected());
  EXPECT_FALSE(b->is_engaged());

  b->set_visible(true);
  press(31, 31);
  ASSERT_EQ(b->state(), 2);
  trace.clear();
  b->disable();
  EXPECT_EQ(trace, (Log{"deactivated", "activation off"}));
  EXPECT_FALSE(b->is_active());
  EXPECT_FALSE(b->is_engaged());
  EXPECT_TRUE(b->is_selected()) << "disabling keeps the press";
  EXPECT_EQ(b->state(), 3);
  EXPECT_EQ(ql::state_name(b->state()), "disabled");

  // Hiding a button that is not hovered changes nothing.
  b->set_enabled(true);
  b->hide();
  EXPECT_TRUE(b->is_selected());
}

TEST_F(BasicButtonTest, SetSelectedClicksOnTheWayInAndDeselectOnlyActsWhenSelected) {
  auto b = make_button();
  b->set_selected(true);
  b->set_selected(true);
  EXPECT_EQ(trace, (Log{"selected", "click"}));
  trace.clear();
  b->set_selected(false);
  b->deselect();
  EXPECT_EQ(trace, Log{"deselected"});
  trace.clear();
  b->set_selected(true);
  b->deselect();
  EXPECT_EQ(trace, (Log{"selected", "click", "deselected"}));

  // The engaged flag: a press or a hover sets it, leaving clears it; callers may set it too.
  EXPECT_FALSE(b->is_engaged());
  move(30, 30);
  EXPECT_TRUE(b->is_engaged());
  move(0, 0);
  EXPECT_FALSE(b->is_engaged());
  b->set_engaged(true);
  EXPECT_TRUE(b->is_engaged());
  b->clear_engaged();
  EXPECT_FALSE(b->is_engaged());
}

TEST_F(BasicButtonTest, StatesAndTheirNames) {
  auto b = make_button();
  EXPECT_EQ(b->state(), 0);
  move(30, 30);
  EXPECT_EQ(b->state(), 1);
  press(30, 30);
  EXPECT_EQ(b->state(), 2);
  move(0, 0);
  EXPECT_EQ(b->state(), 2) << "pressed, not hovered";
  const std::pair<int, const char*> names[] = {{0, "normal"}, {1, "active"}, {2, "selected"},
                                               {3, "disabled"}, {4, ""},       {-1, ""}};
  for (const auto& [state, name] : names) EXPECT_EQ(ql::state_name(state), name) << state;
}

TEST_F(BasicButtonTest, InOwnCursorModeTheButtonSetsTheHandAndThePointer) {
  auto b = make_button();
  b->use_hit_test_cursor();
  move(30, 30);
  EXPECT_EQ(cursor_kind(), 1);
  // Someone else changed the cursor while it was shown: the next move sets the hand again.
  app->SetCursorKind(0);
  move(31, 30);
  EXPECT_EQ(cursor_kind(), 1);
  move(0, 0);
  EXPECT_EQ(cursor_kind(), 0);
  // Only a shown cursor is put back: another kind set elsewhere stays.
  app->SetCursorKind(5);
  move(1, 0);
  EXPECT_EQ(cursor_kind(), 5);

  const std::function<void()> leaves[] = {[&] { b->hide(); }, [&] { b->disable(); }, [&] { b.reset(); }};
  for (const auto& leave : leaves) {
    b->set_visible(true);
    b->set_enabled(true);
    move(30, 30);
    ASSERT_EQ(cursor_kind(), 1);
    leave();
    EXPECT_EQ(cursor_kind(), 0);
    move(0, 0);
  }

  // Back to the widget's hand cursor: the button leaves the application's cursor alone.
  auto widget_mode = make_button();
  widget_mode->use_hit_test_cursor();
  widget_mode->use_widget_cursor();
  app->SetCursorKind(7);
  ql::Input input;
  input.set_cursor_position({30, 30});
  widget_mode->handle_event(ql::PositionEvent(input, {0, 0}));
  EXPECT_EQ(cursor_kind(), 7);
}

bool clear_top_left(int x, int y) { return x < 10 && y < 10; }

TEST_F(BasicButtonTest, AMaskMissesOnTransparentPixelsAndBeyondItsOwnSize) {
  auto b = make_button();
  b->set_input_mask(mask(20, 20, clear_top_left));
  const std::pair<Point, bool> points[] = {
      {{25, 25}, false},  // a transparent mask pixel
      {{35, 35}, true},   // an opaque one
      {{45, 25}, false},  // inside the button, beyond the mask's width
      {{35, 45}, false},  // beyond its height
      {{15, 35}, false},  // outside the button
  };
  for (const auto& [p, hit] : points) EXPECT_EQ(b->hit_test(p), hit) << p.x << "," << p.y;
  // A mask puts the button into its own cursor mode.
  move(35, 35);
  EXPECT_EQ(cursor_kind(), 1);
  move(25, 25);
  EXPECT_EQ(cursor_kind(), 0);
  EXPECT_FALSE(b->is_active());
  b->set_input_mask(nullptr);
  EXPECT_TRUE(b->hit_test({25, 25}));
}

TEST_F(BasicButtonTest, TheSkinGivesAPrivateCopyOfTheMaskAndTheSoundTemplate) {
  auto original = mask(20, 20, clear_top_left);
  shelf.add_image("root/gate/input_mask", original);
  make_skin(R"(<root><gate><sound path="sounds/gate_%state%"/></gate><plain/></root>)");
  ql::BasicButton gate(nullptr, "root/gate", ql::kLangPropertyManagerId);
  EXPECT_EQ(gate.name(), "root/gate");
  gate.set_dimensions({40, 30});
  // Later drawing into the resource does not reach the copy.
  original->GetBits()[0] = 0xFF000000u;
  original->MarkBitsChanged();
  EXPECT_FALSE(gate.hit_test({0, 0}));
  EXPECT_TRUE(gate.hit_test({15, 15}));

  Log played;
  gate.set_sound_player([&](const std::string& name) { played.push_back(name); });
  gate.set_selected(true);
  EXPECT_EQ(played, Log{ql::data_folder() + "sounds/gate_selected"});

  // Without those keys: the rectangle alone, and no sound file.
  ql::BasicButton plain(nullptr, "root/plain", ql::kLangPropertyManagerId);
  plain.set_dimensions({40, 30});
  EXPECT_TRUE(plain.hit_test({0, 0}));
  played.clear();
  plain.set_sound_player([&](const std::string& name) { played.push_back(name); });
  plain.set_selected(true);
  EXPECT_EQ(played, Log{"selected"});
}

// A skin sound path that would leave the data folder is refused: the button plays as one without
// a sound path, so no placeholder can be written there.
TEST_F(BasicButtonTest, SkinSoundPathsLeavingTheDataFolderAreRefused) {
  make_skin(R"(<root><up><sound path="../sounds/up_%state%"/></up><abs><sound path="/tmp/abs_%state%"/></abs>)"
            R"(<deep><sound path="sounds/../../x_%state%"/></deep><drive><sound path="C:x_%state%"/></drive></root>)");
  for (const char* name : {"root/up", "root/abs", "root/deep", "root/drive"}) {
    SCOPED_TRACE(name);
    ql::BasicButton button(nullptr, name, ql::kLangPropertyManagerId);
    Log played;
    button.set_sound_player([&](const std::string& word) { played.push_back(word); });
    button.set_selected(true);
    EXPECT_EQ(played, Log{"selected"});
  }
}

TEST_F(BasicButtonTest, TheTooltipShowsOnlyWhileHovered) {
  auto b = make_button();
  auto tip = boost::make_shared<ql::Control>();
  b->set_tooltip(tip);
  EXPECT_EQ(b->tooltip(), nullptr);
  move(30, 30);
  EXPECT_EQ(b->tooltip(), tip);
  move(0, 0);
  EXPECT_EQ(b->tooltip(), nullptr);
}

TEST_F(BasicButtonTest, StateSoundsFillThePlaceholderOrGiveTheBareWord) {
  struct Case {
    std::string path;
    Log played;
  } cases[] = {
      {"data/sounds/buttons/simple_button_%state%",
       {"data/sounds/buttons/simple_button_activated", "data/sounds/buttons/simple_button_selected",
        "data/sounds/buttons/simple_button_deselected", "data/sounds/buttons/simple_button_deactivated"}},
      {"s/%state%/%state%.ogg", {"s/activated/activated.ogg", "s/selected/selected.ogg", "s/deselected/deselected.ogg",
                                 "s/deactivated/deactivated.ogg"}},
      {"s/fixed", {"s/fixed", "s/fixed", "s/fixed", "s/fixed"}},
      {"", {"activated", "selected", "deselected", "deactivated"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto b = make_button();
    b->set_sound_path(c.path);
    Log played;
    b->set_sound_player([&](const std::string& name) { played.push_back(name); });
    press(30, 30);
    release(30, 30);
    move(0, 0);
    EXPECT_EQ(played, c.played);
  }
}

TEST_F(BasicButtonTest, WithoutAPlayerTheSoundIsPlayedByName) {
  app_test::ScratchCurrentFolder cwd;
  app->make_sound_manager();
  auto b = make_button();
  b->set_sound_path("data/sounds/buttons/simple_button_%state%");
  b->set_sound_player(ql::BasicButton::SoundPlayer());
  press(30, 30);
  // Forced: each missing sound gets its silent placeholder and is loaded from it.
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(cwd.folder() / "data/sounds/buttons"))
    written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"simple_button_activated.wav", "simple_button_selected.wav"}));
  EXPECT_EQ(app->GetSoundManager()->CountLoadedSounds(), 2);

  // Without a path and a player nothing is played at all.
  b->set_sound_path("");
  release(30, 30);
  EXPECT_EQ(app->GetSoundManager()->CountLoadedSounds(), 2);
}

}  // namespace
}  // namespace control_test
