#pragma once
// The hub of a running game: the map with its four towns and four farms. It marks the open towns
// (and whether they hold quests), enters a town or a farm day, shows the intro comics once per
// game, points the player at a town with balloons, shows the map's tutorial topics, and ends a
// won game with the high scores and the closing message. A game saved in a town or on a farm is
// rebuilt over it on its first activation.
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/screens/fh_basic_screen.h"
#include "src/quern/loom/gui/static_particles.h"

namespace Loom {
class Image;
}

namespace quern::loom {
class ImagePushButton;
class LoomPropertyHolder;
class PropertyControlHolder;
class Tooltip;
}  // namespace quern::loom

namespace quern::fern_hollow {

class ComicsScreen;
class Game;
class GameMenuScreen;
class GameScreen;
class GameSession;
class HighScoresScreen;
class MessageScreen;

class GlobalMapScreen : public FHBasicScreen {
 public:
  // One map button and the editable rectangle and pictures of its location.
  struct LocData {
    LocData();
    ~LocData();
    boost::shared_ptr<quern::loom::ImagePushButton> button;
    boost::shared_ptr<quern::loom::PropertyControlHolder> holder;
  };
  using LocDataPtr = boost::shared_ptr<LocData>;

  static constexpr int kLocationCount = 4;
  static constexpr float kBalloonInterval = 10.0f;
  // The particles run at a fixed pace, whatever the frame time.
  static constexpr float kParticleStep = 0.03f;

  explicit GlobalMapScreen(GameSession& session);
  ~GlobalMapScreen() override;

  // Enables the open towns and renews their particle marks; the farm buttons stay disabled.
  void update_locations();
  void town_clicked(const std::string& location);
  void farm_clicked(const std::string& location);
  // Handed to the town screen: its shop starts a day, or the day's screen has closed.
  void start_farm_day();
  void drop_game_screen();
  void show_first_town_balloon();
  void show_town_balloon();

  void load_background(Loom::Graphics* g) override;

  const std::vector<LocDataPtr>& towns() const { return towns_; }
  const std::vector<LocDataPtr>& farms() const { return farms_; }
  quern::loom::StaticParticles& particles() { return particles_; }
  float balloon_timer() const { return balloon_timer_; }
  quern::loom::Tooltip* first_town_balloon() const { return first_town_balloon_.get(); }
  quern::loom::Tooltip* show_town_balloon_control() const { return show_town_balloon_.get(); }
  const boost::shared_ptr<GameScreen>& game_screen() const { return game_screen_; }
  const boost::shared_ptr<quern::screens::Screen>& town_screen() const { return town_screen_; }
  const boost::shared_ptr<ComicsScreen>& comics_screen() const { return comics_screen_; }
  const boost::shared_ptr<GameMenuScreen>& game_menu_screen() const { return game_menu_screen_; }
  const boost::shared_ptr<HighScoresScreen>& high_scores_screen() const { return high_scores_screen_; }
  const boost::shared_ptr<MessageScreen>& message_screen() const { return message_screen_; }

 protected:
  void hide() override;
  void on_activated() override;
  void on_deactivated() override;
  void on_calculate() override;
  void on_escape() override;
  quern::loom::ScreenEffect* create_push_effect() override { return nullptr; }

 private:
  LocDataPtr make_location_(const std::string& holder_name, int number, bool town);
  // True when the end of a won game took this activation.
  bool show_game_end_();
  void push_town_screen_();
  void push_game_screen_(bool continue_day);
  void delete_show_town_balloon_();

  GameSession* session_;
  Game* game_;
  float step_seconds_;
  float balloon_interval_ = kBalloonInterval;
  float balloon_timer_ = kBalloonInterval;
  std::vector<LocDataPtr> towns_;
  std::vector<LocDataPtr> farms_;
  boost::shared_ptr<GameScreen> game_screen_;
  boost::shared_ptr<quern::screens::Screen> town_screen_;
  boost::shared_ptr<ComicsScreen> comics_screen_;
  boost::shared_ptr<GameMenuScreen> game_menu_screen_;
  std::unique_ptr<quern::loom::Tooltip> show_town_balloon_;
  // The show-town balloon's look, kept while it is up so an edit of its colour reaches it.
  std::unique_ptr<quern::loom::LoomPropertyHolder> show_town_look_;
  quern::loom::StaticParticles particles_;
  boost::shared_ptr<HighScoresScreen> high_scores_screen_;
  boost::shared_ptr<MessageScreen> message_screen_;
  std::unique_ptr<quern::loom::Tooltip> first_town_balloon_;
  std::shared_ptr<Loom::Image> background_;
};

// The game starter's map is this screen while the game application runs.
void install_global_map_screen_maker();
void remove_global_map_screen_maker();

}  // namespace quern::fern_hollow
