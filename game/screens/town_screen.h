#pragma once
// The screen of one town: the town picture, its quest holders with one of them enlarged as the
// large talker, the way back to the global map and the way into the location's farm shop. It
// also runs the location's day loop: the shop asks for a day, the map pushes the farm day, and
// when the day is over the shop opens again unless the quests changed meanwhile.
#include <functional>
#include <list>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/progress/quest_manager.h"
#include "game/screens/fh_basic_screen.h"
#include "game/screens/screen_makers.h"
#include "game/screens/town_popup_makers.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/image_buttons.h"

namespace Loom {
class Image;
class MemoryImage;
}  // namespace Loom
namespace quern::loom {
class LoomPropertyHolder;
class StringButton;
class Tooltip;
}  // namespace quern::loom

namespace quern::fern_hollow {

class App;
class Game;
class GameMenuScreen;
class GameSession;
class SimpleTown;

class TownScreen : public FHBasicScreen {
 public:
  using Action = std::function<void()>;
  using HolderClick = std::function<void(const std::string& holder)>;

  // A picture with a fade that answers only on its opaque pixels.
  class FadingPicture : public quern::loom::Control {
   public:
    float alpha() const { return alpha_; }
    float fade_speed() const { return fade_speed_; }
    void set_alpha(float alpha) { alpha_ = alpha; }
    void set_fade_speed(float speed) { fade_speed_ = speed; }
    // Alpha moves by the speed times the seconds, kept within 0..1.
    void advance(float seconds);
    void fade_in();
    void fade_out();
    bool fully_shown() const { return is_visible() && alpha_ == 1.0f; }
    const std::string& holder_name() const { return name_; }
    const std::shared_ptr<Loom::Image>& image() const { return image_; }

    quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
    quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

   protected:
    FadingPicture(TownScreen* screen, const std::string& name, HolderClick on_click);
    void on_draw(Loom::Graphics* g) override;
    // Whether the picture is faded in far enough to take the mouse.
    virtual bool takes_input_() const = 0;
    void set_picture_(std::shared_ptr<Loom::Image> image);

   private:
    bool opaque_at_(const math::Point2<int>& at);

    std::string name_;
    HolderClick on_click_;
    std::shared_ptr<Loom::Image> image_;
    // The picture's pixels, for the hit test and the opacity under the cursor.
    boost::shared_ptr<Loom::MemoryImage> mask_;
    float fade_speed_ = 1.0f;
    float alpha_ = 1.0f;
    TownScreen* screen_;
  };

  // A quest holder on the town picture, placed and sized by the location's editable properties.
  class QuestHolderControl : public FadingPicture {
   public:
    QuestHolderControl(TownScreen* screen, const std::string& location, const std::string& holder,
                       HolderClick on_click);
    ~QuestHolderControl() override;

    quern::loom::PropertyControlHolder& holder() { return *holder_; }

   protected:
    bool takes_input_() const override { return alpha() > 0.5f; }

   private:
    void load_image_(const std::string& value);

    std::unique_ptr<quern::loom::PropertyControlHolder> holder_;
  };

  // The holder chosen as large talker, at the one place every town keeps for it.
  class LargeQuestHolderControl : public FadingPicture {
   public:
    LargeQuestHolderControl(TownScreen* screen, const std::string& holder, HolderClick on_click);
    ~LargeQuestHolderControl() override;

    quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

   protected:
    bool takes_input_() const override { return alpha() == 1.0f; }

   private:
    std::unique_ptr<quern::loom::PropertyControlHolder> holder_;
  };

  // Lies under every control of the town: a move nothing else took puts the talk cursor back.
  class InputHandler : public quern::loom::Control {
   public:
    explicit InputHandler(TownScreen* screen) : screen_(screen) {}
    quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
    quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

   private:
    TownScreen* screen_;
  };

  // Cursor kinds of the game's cursor manager.
  static constexpr int kNormalCursor = 1;
  static constexpr int kTalkCursor = 9;

  TownScreen(GameSession* session, Action start_farm_day, Action drop_game_screen);
  ~TownScreen() override;

  // Builds and pushes the farm shop.
  void open_shop();
  // A game saved in the middle of a day started from this town's shop: the map pushes the day's
  // game screen over the town, and the day's end runs the town's day loop as for a day it started.
  void resume_day();
  void leave_town();
  void refresh_holders();
  void choose_large_talker();
  void holder_clicked(const std::string& holder);
  // The farm shop's start-of-day action.
  void on_day_requested();

  void load_background(Loom::Graphics* g) override;

  SimpleTown* town() const { return town_; }
  GameSession* session() const { return session_; }
  quern::loom::StringButton& to_global_map_button() { return *to_global_map_button_; }
  quern::loom::StringButton& shop_button() { return *shop_button_; }
  quern::loom::ImagePushButton& quest_info_button() { return quest_info_button_; }
  const std::list<boost::shared_ptr<QuestHolderControl>>& holders() const { return holders_; }
  const boost::shared_ptr<LargeQuestHolderControl>& large_holder() const { return large_holder_; }
  QuestHolderControl* large_source() const { return large_source_; }
  QuestHolderControl* current_holder() const { return current_holder_; }
  quern::loom::Tooltip* show_farm_balloon() const { return show_farm_balloon_.get(); }
  quern::loom::Tooltip* talker_balloon() const { return talker_balloon_.get(); }
  float balloon_timer() const { return balloon_timer_; }
  bool day_running() const { return day_running_; }
  bool reopen_shop_pending() const { return reopen_shop_; }
  const boost::shared_ptr<quern::screens::Screen>& popup_screen() const { return popup_screen_; }
  const boost::shared_ptr<quern::screens::Screen>& shop_screen() const { return shop_.screen; }
  const boost::shared_ptr<quern::screens::Screen>& select_screen() const { return select_.screen; }
  const boost::shared_ptr<quern::screens::Screen>& message_screen() const { return message_screen_; }
  const boost::shared_ptr<GameMenuScreen>& game_menu_screen() const { return game_menu_screen_; }
  // The game's application, whose cursor manager the holders set; null without one.
  App* app() const;

 protected:
  void hide() override;
  void on_activated() override;
  void on_deactivated() override;
  void on_calculate() override;
  void on_escape() override;
  quern::loom::ScreenEffect* create_push_effect() override { return nullptr; }

 private:
  void shop_clicked_();
  void show_quest_info_();
  void open_quest_dialog_(QuestManager::SubQuest* sub_quest);
  void push_popup_(const boost::shared_ptr<quern::screens::Screen>& screen);
  void open_show_farm_balloon_();
  void open_talker_balloon_();
  void update_shop_button_();
  bool any_holder_has_active_quest_();
  QuestManager& quests_();

  GameSession* session_;
  Game* game_;
  SimpleTown* town_;
  float step_seconds_;
  bool day_running_ = false;
  bool day_requested_ = false;
  bool reopen_shop_ = false;
  float balloon_interval_ = 10.0f;
  float balloon_timer_ = 10.0f;
  Action start_farm_day_;
  Action drop_game_screen_;
  std::unique_ptr<quern::loom::StringButton> to_global_map_button_;
  std::unique_ptr<quern::loom::StringButton> shop_button_;
  quern::loom::ImagePushButton quest_info_button_;
  std::unique_ptr<quern::loom::PropertyControlHolder> quest_info_holder_;
  boost::shared_ptr<quern::screens::Screen> popup_screen_;
  FarmShopScreen shop_;
  SelectQuestScreen select_;
  boost::shared_ptr<quern::screens::Screen> message_screen_;
  boost::shared_ptr<GameMenuScreen> game_menu_screen_;
  boost::shared_ptr<LargeQuestHolderControl> large_holder_;
  std::list<boost::shared_ptr<QuestHolderControl>> holders_;
  QuestHolderControl* large_source_ = nullptr;
  QuestHolderControl* current_holder_ = nullptr;
  bool choose_pending_ = false;
  // The balloon's look, kept while it shows so an edit of its colour reaches it.
  std::unique_ptr<quern::loom::LoomPropertyHolder> show_farm_look_;
  std::unique_ptr<quern::loom::Tooltip> show_farm_balloon_;
  std::unique_ptr<quern::loom::Tooltip> talker_balloon_;
  bool show_farm_pending_ = false;
  boost::shared_ptr<InputHandler> input_handler_;
  std::shared_ptr<Loom::Image> background_;
};

// The map makes its towns through town_screen_maker() and gives a rebuilt town its running day
// through town_day_resumer(); the game application installs both for its lifetime.
void install_town_screen_maker();
void remove_town_screen_maker();

}  // namespace quern::fern_hollow
