// The field control on the real game application: the cursor kind it hands the application's
// cursor manager, the presses and keys it passes to the farm, and where it stands on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/farm/farm.h"
#include "game/farm/game_field_control.h"
#include "game/farm/hint_layer.h"
#include "game/farm/quest_item.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/support/screen_harness.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/input.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using quern::math::Point2;

// Sends mouse and key events straight to the farm's field control and reads the result from the
// application's cursor manager, the farm's dropped items and the control's debug views. SetUp
// builds a session, a game at "meadow" and its farm, attaches the farm's controls to an 800 by 600
// root and drops one key for the tests to find. The events carry input_, so its cursor position
// decides what the field finds. The farm, field and session are tied together by raw pointers,
// which is why the teardown takes them apart in a fixed order.
class FieldControlTest : public game_test::ScreenHarness {
 protected:
  void SetUp() override {
    game_test::ScreenHarness::SetUp();
    fh::CommonParam::reset_instance();
    session_ = std::make_unique<fh::GameSession>(&app());
    game_ = std::make_unique<fh::Game>("adventure");
    game_->set_session(session_.get());
    game_->set_location("meadow");
    farm_ = game_->current_farm().get();
    root_.set_dimensions({800, 600});
    // Only the field: the other controls' pictures are not in this test's skin.
    fh::whether_time_control_maker().remove();
    fh::item_stat_control_maker().remove();
    farm_->attach_controls(&root_);
    field_ = dynamic_cast<fh::GameFieldControl*>(farm_->field_control());
    // A key a bug dropped at (400, 300), picked up within 20 pixels.
    key_ = boost::make_shared<fh::QuestItem>();
    key_->set_name("old_key");
    key_->set_position(400, 300);
    // The spot that occupy_around returns is also the index in dropped_items, so the way map and
    // the farm agree on where the key lies.
    farm_->dropped_items()[farm_->way_map().occupy_around(400, 300, 20)] = key_;
  }
  void TearDown() override {
    set_cheats(false);
    // Detaching needs the farm, which farm_ only borrows from the game, so it comes before the
    // game is reset. The session goes last because the game was given a bare pointer to it.
    farm_->detach_controls();
    farm_ = nullptr;
    game_.reset();
    session_.reset();
    fh::CommonParam::reset_instance();
    game_test::ScreenHarness::TearDown();
  }

  static void set_cheats(bool on) {
    // The flag lives in the configuration shared by the whole program, so TearDown switches it off
    // again even when a test left it on.
    ql::app_config().set_bool("debug/@cheats_enabled", on);
    ql::app_config().apply_defaults();
  }
  void move_to(int x, int y) {
    // The position is set on input_ before the event is built from it; the event's own pair stays
    // {0, 0} in each move, so the outcome depends on input_ alone.
    input_.set_cursor_position({x, y});
    field_->handle_event(ql::PositionEvent(input_, {0, 0}));
  }
  int shown_cursor() { return app().cursor_manager().cursor_kind(); }

  std::unique_ptr<fh::GameSession> session_;
  std::unique_ptr<fh::Game> game_;
  fh::Farm* farm_ = nullptr;
  ql::Control root_;
  fh::GameFieldControl* field_ = nullptr;
  boost::shared_ptr<fh::QuestItem> key_;
  ql::Input input_;
};

TEST_F(FieldControlTest, CoversTheScreenWithTheHintLayerListeningToTheGame) {
  ASSERT_NE(field_, nullptr) << "the application installs the real field control";
  EXPECT_EQ(field_->position(), Point2<int>(0, 0));
  EXPECT_EQ(field_->dimensions(), quern::math::Dimensions2<int>(800, 600));
  fh::HintLayer* hints = field_->hint_layer();
  EXPECT_EQ(hints->parent(), field_);
  EXPECT_EQ(hints->dimensions(), quern::math::Dimensions2<int>(800, 600));
  const auto& listeners = game_->game_events().listeners();
  fh::GameEventsListener* listener = hints->impl();
  EXPECT_EQ(std::count(listeners.begin(), listeners.end(), listener), 1);
  farm_->detach_controls();
  EXPECT_EQ(std::count(listeners.begin(), listeners.end(), listener), 0) << "removed with the layer";
  // Attached again so that TearDown has controls to detach; field_ is looked up anew because the
  // old pointer belonged to the detached set.
  farm_->attach_controls(&root_);
  field_ = dynamic_cast<fh::GameFieldControl*>(farm_->field_control());
}

TEST_F(FieldControlTest, TheCursorManagerHearsOfEachChangeOfKindOnce) {
  move_to(100, 100);
  EXPECT_EQ(field_->cursor_kind(), 1) << "nothing there: the normal cursor";
  EXPECT_EQ(shown_cursor(), 1);
  // Another control's cursor shows; moves over the same kind of ground do not call again.
  app().cursor_manager().set_cursor(3);
  move_to(120, 110);
  // The 3 set by hand is a marker: had the field called the manager again for its unchanged kind
  // 1, it would be overwritten.
  EXPECT_EQ(shown_cursor(), 3);
  move_to(405, 300);
  EXPECT_EQ(shown_cursor(), 2) << "over the dropped key";
  app().cursor_manager().set_cursor(3);
  // Ten pixels below the key is still within its 20, so the kind stays 2 and the marker survives.
  move_to(400, 310);
  EXPECT_EQ(shown_cursor(), 3);
  move_to(100, 100);
  EXPECT_EQ(shown_cursor(), 1);
}

TEST_F(FieldControlTest, APressAnotherControlHandledNeverReachesTheFarm) {
  input_.set_cursor_position({400, 300});
  ql::Control button;
  ql::SelectPressEvent taken(input_);
  taken.set_handled_by(&button);
  EXPECT_FALSE(field_->handle_event(taken).handled());
  EXPECT_EQ(farm_->dropped_items().size(), 1u);

  // The farm's click tells the listeners before the game takes the item.
  struct PickUps : fh::GameEventsListener {
    // The inventory is looked up during the callback itself, so the suffix records whether the
    // game had already taken the item at that moment.
    void on_item_picked_up(fh::InventoryItem* item, fh::Game* game) override {
      seen.push_back(item->name() + (game->inventory().count(*item) == 0 ? " before" : " after"));
    }
    std::vector<std::string> seen;
  } pick_ups;
  game_->game_events().add_listener(&pick_ups);
  const ql::SelectPressEvent press(input_);
  EXPECT_FALSE(field_->handle_event(press).handled()) << "the controls below still get it";
  EXPECT_TRUE(farm_->dropped_items().empty()) << "picked up by the farm's click";
  EXPECT_EQ(pick_ups.seen, (std::vector<std::string>{"old_key before"}));
  // pick_ups is a local and the game outlives it, so it must leave the listener list before the
  // test returns.
  game_->game_events().remove_listener(&pick_ups);
}

TEST_F(FieldControlTest, TheDebugKeysWorkOnlyWithCheats) {
  const int keys[] = {fh::GameFieldControl::kShowObstaclesKey, fh::GameFieldControl::kEndDayKey,
                      fh::GameFieldControl::kShowWayMapKey, fh::GameFieldControl::kShowPathsKey,
                      fh::GameFieldControl::kShowWaveKey};
  set_cheats(false);
  for (int key : keys) field_->handle_event(ql::KeyPressEvent(input_, key));
  EXPECT_FALSE(field_->shows_obstacles() || field_->shows_way_map() || field_->shows_paths() || field_->shows_wave());
  EXPECT_FALSE(farm_->is_day_over());

  set_cheats(true);
  for (int key : keys) EXPECT_FALSE(field_->handle_event(ql::KeyPressEvent(input_, key)).handled());
  EXPECT_TRUE(field_->shows_obstacles() && field_->shows_way_map() && field_->shows_paths() && field_->shows_wave());
  EXPECT_TRUE(farm_->is_day_over()) << "F leaves no time: the game screen ends the day in its next frame";
  // A second press of the same key turns its view off again.
  field_->handle_event(ql::KeyPressEvent(input_, fh::GameFieldControl::kShowWayMapKey));
  EXPECT_FALSE(field_->shows_way_map());
}

}  // namespace
