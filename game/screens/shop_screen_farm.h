#pragma once
// The farm shop between two days: the farm picture of the location with the shop panel over it,
// the statistics panel, a button back to the town and one that starts the day. Starting the day
// needs the first plant, then puts little water, a full storage or little room to the player
// when the game warnings are on, and finally pops the shop and runs the town's start-of-day
// action. After 10 s without a press, once the first plant is bought, a balloon points at the
// start-day button.
#include <memory>
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "game/screens/farm_layout_editor.h"
#include "game/screens/fh_basic_screen.h"
#include "game/screens/message_screen.h"
#include "src/quern/loom/gui/control.h"

namespace Loom {
class Image;
}
namespace quern::loom {
class PropertyControlHolder;
class StringButton;
class Tooltip;
}  // namespace quern::loom

namespace quern::fern_hollow {

class GameMenuScreen;
class GameSession;
class ShopControl;

// Whether boxes holding `held` of `capacity` products are nearly full for a day on `planted`
// beds: some room, but little for what the beds may bring (under two a bed), and no more than a
// third of the boxes free. The beds alone are no measure: with five beds planted, a box of ten
// holding a single flower would count as nearly full.
bool boxes_nearly_full(int held, int capacity, int planted);

class ShopScreenFarm : public FHBasicScreen {
 public:
  // Takes every cursor event and key press and never marks one handled: a left press starts the
  // balloon's wait again; the rest goes to the layout editor.
  class InputHandler : public quern::loom::Control {
   public:
    explicit InputHandler(ShopScreenFarm* screen);
    quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
    quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

    // Between a left press and its release; resizing: the press hit a selected obstacle's handle.
    bool dragging() const { return dragging_; }
    bool resizing() const { return resizing_; }

   private:
    ShopScreenFarm* screen_;
    bool dragging_ = false;
    bool resizing_ = false;
  };

  static constexpr float kBalloonDelay = 10.0f;

  // The action runs once the day starts, after the shop popped itself; the town gives it.
  ShopScreenFarm(GameSession* game_session, const boost::function<void()>& start_day_action);
  ~ShopScreenFarm() override;

  // The player left by the to-town button or Escape.
  bool returned_to_town() const { return returned_to_town_; }
  void go_to_town();
  // The start-day button.
  void start_day();
  void on_warning_answer(MessageScreen::ButtonType answer);
  // Pops the shop, then runs the start-of-day action; nothing at all without an action.
  void begin_day();

  // On the game's current farm.
  bool water_is_low() const;
  bool storage_is_low() const;
  bool storage_is_full() const;

  void load_background(Loom::Graphics* g) override;

  const boost::shared_ptr<ShopControl>& shop_control() const { return shop_control_; }
  quern::loom::StringButton& to_town_button() { return *to_town_button_; }
  quern::loom::StringButton& start_day_button() { return *start_day_button_; }
  quern::loom::Tooltip* start_day_balloon() const { return start_day_balloon_.get(); }
  float balloon_countdown() const { return balloon_countdown_; }
  const boost::shared_ptr<MessageScreen>& warning_screen() const { return warning_screen_; }
  const boost::shared_ptr<GameMenuScreen>& game_menu_screen() const { return game_menu_screen_; }
  const std::string& location() const { return location_; }
  const FarmLayoutEditor& layout_editor() const { return layout_editor_; }

  // With cheats enabled: the layout editor over the farm picture.
  void on_draw(Loom::Graphics* g) override;

 protected:
  void hide() override;
  void on_activated() override;
  void on_deactivated() override;
  void on_calculate() override;
  void on_escape() override;
  quern::loom::ScreenEffect* create_push_effect() override { return nullptr; }

 private:
  void show_start_day_balloon_();
  void open_water_sale_();
  void drop_start_day_balloon_();
  // The products stored on the current farm.
  int product_count_() const;

  GameSession* game_session_;
  std::unique_ptr<quern::loom::StringButton> to_town_button_;
  std::unique_ptr<quern::loom::StringButton> start_day_button_;
  boost::shared_ptr<ShopControl> shop_control_;
  float step_seconds_ = 0.0f;
  bool returned_to_town_ = false;
  bool refresh_pending_ = false;
  boost::function<void()> start_day_action_;
  std::unique_ptr<quern::loom::Tooltip> start_day_balloon_;
  std::unique_ptr<quern::loom::PropertyControlHolder> start_day_balloon_holder_;
  float balloon_delay_ = kBalloonDelay;
  float balloon_countdown_ = kBalloonDelay;
  boost::shared_ptr<InputHandler> input_handler_;
  boost::shared_ptr<GameMenuScreen> game_menu_screen_;
  boost::shared_ptr<MessageScreen> warning_screen_;
  bool warning_confirmed_ = false;
  std::shared_ptr<Loom::Image> background_;
  std::string location_;
  FarmLayoutEditor layout_editor_;
};

// The town opens its farm shop through farm_shop_screen_maker(); the game application installs
// this one for its lifetime.
void install_farm_shop_screen_maker();

}  // namespace quern::fern_hollow
