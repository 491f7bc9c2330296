#pragma once
// The screen of a farm day. It drives the farm once a frame, ends the day when the farm's time has
// run out, and in between opens what interrupts the day: the pause (focus lost or Space), the
// game menu (Escape or the panel's menu button), the level-up window while skill points wait,
// the continue-day popup at the end, and the bugs loading popup when today's bugs are missing.
// It shows the first-flower and full-pail balloons and, one at a time, the skill-up notices.
#include <list>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "game/screens/fh_basic_screen.h"
#include "src/quern/loom/gui/control.h"

namespace Loom {
class Image;
}
namespace quern::loom {
class Tooltip;
}

namespace quern::fern_hollow {

class App;
class ContinueDayScreen;
class Farm;
class Game;
class GameMenuScreen;
class GameSession;
class LevelUpScreen;
class PauseScreen;
class SkillUpControl;

class GameScreen : public FHBasicScreen {
 public:
  // Space pauses the day, unless a control took the key first; never marks it handled.
  class InputHandler : public quern::loom::Control {
   public:
    InputHandler(quern::loom::Control* parent, App* app);
    quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
    quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

   private:
    App* app_;
  };

  struct SkillUpEntry {
    boost::shared_ptr<SkillUpControl> control;
    float time_left = 0.0f;
  };

  // Each special skill rise is shown this long.
  static constexpr float kSkillUpSeconds = 10.0f;

  explicit GameScreen(GameSession* session);
  ~GameScreen() override;

  // The day is already under way: the continue-day popup opens when the screen is next active.
  void request_continue_day() { continue_day_on_activation_ = true; }

  bool day_ended() const { return day_ended_; }
  const boost::shared_ptr<PauseScreen>& pause_screen() const { return pause_screen_; }
  const boost::shared_ptr<ContinueDayScreen>& continue_day_screen() const { return continue_day_screen_; }
  const boost::shared_ptr<LevelUpScreen>& level_up_screen() const { return level_up_screen_; }
  const boost::shared_ptr<GameMenuScreen>& game_menu_screen() const { return game_menu_screen_; }
  const std::list<SkillUpEntry>& skill_up_queue() const { return skill_up_queue_; }
  quern::loom::Tooltip* first_flower_balloon() const { return first_flower_balloon_.get(); }
  quern::loom::Tooltip* well_balloon() const { return well_balloon_.get(); }
  Farm* farm() const { return farm_; }

  void load_background(Loom::Graphics* g) override;

 protected:
  void show() override;
  void hide() override;
  void on_activated() override;
  void on_deactivated() override;
  void on_calculate() override;
  void on_escape() override;
  quern::loom::ScreenEffect* create_push_effect() override { return nullptr; }

 private:
  void open_game_menu_();
  void end_day_();
  void advance_skill_ups_();
  void show_first_flower_balloon_();
  void update_well_balloon_();
  void delete_balloons_();

  GameSession* session_;
  Game* game_;
  Farm* farm_;
  float step_ = 0.0f;
  bool day_ended_ = false;
  bool continue_day_on_activation_ = false;
  // The session's leave request stays set until the game ends: one pop is asked for.
  bool leaving_ = false;
  boost::shared_ptr<PauseScreen> pause_screen_;
  boost::shared_ptr<ContinueDayScreen> continue_day_screen_;
  boost::shared_ptr<LevelUpScreen> level_up_screen_;
  std::list<SkillUpEntry> skill_up_queue_;
  boost::shared_ptr<InputHandler> input_handler_;
  boost::shared_ptr<GameMenuScreen> game_menu_screen_;
  std::unique_ptr<quern::loom::Tooltip> first_flower_balloon_;
  std::unique_ptr<quern::loom::Tooltip> well_balloon_;
  std::shared_ptr<Loom::Image> background_;
};

}  // namespace quern::fern_hollow
