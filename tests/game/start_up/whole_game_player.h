#pragma once
// A player of the whole game through the screens: run as the script of a game_main run, it reads
// the top screen and the game's state to decide where to click, and acts only by clicks and keys
// (the end of a day through the cheat key once the day's work is done). It talks to the towns'
// holders, answers their questions, travels as towns open, buys and sells in the farm shop, plays
// the days and leaves the game through the menus once its segment's goal is met.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/start_up/game_main_fixture.h"

namespace quern::fern_hollow {
class Farm;
class Game;
class GameSession;
class QuestManager;
class ShopScreenFarm;
}  // namespace quern::fern_hollow

namespace game_main_test {

// The kinds of screen the players of the game's runs tell apart.
std::string game_screen_kind(const boost::shared_ptr<quern::screens::Screen>& screen);

// The first point of the square round the centre, row by row, where the farm shows the cursor.
bool find_farm_cursor(quern::fern_hollow::Farm& farm, const quern::math::Point2<int>& centre, int reach, int kind,
                      quern::math::Point2<int>& found);

// The player reads the game and looks at the screen only as it acts: besides the frames it looks
// at, a frame every second of game time is enough.
constexpr int kWholeGameDrawEvery = 100;

// The farm of a day runs ahead between two frames, as a faster clock would give (a real update
// per step would make a day thousands of frames): in every run of the game, recorded or replayed.
void run_farm_days_ahead(ScriptedApp& app);

class WholeGamePlayer {
 public:
  // True once the segment has played far enough; asked in the town and on the map.
  using Goal = std::function<bool(quern::fern_hollow::Game&)>;

  struct Ledger {
    int days = 0;
    int clicks = 0;
    // Of those, the clicks on the field during the days.
    int field_clicks = 0;
    int keys = 0;
    int talks = 0;
    int purchases = 0;
    int sales = 0;
    int days_ended_early = 0;
    // One line per day: where, money, level.
    std::vector<std::string> diary;
    // What the player could not get past (a question without an answer, a screen it does not know).
    std::vector<std::string> faults;
  };

  // A run that continues a saved game answers the new-or-continue screen with continue.
  WholeGamePlayer(Goal goal, bool continues);

  void operator()(ScriptedApp& app);

  // Called once the run is over: the map maker the player installed goes.
  static void forget_session_maker();

  const Ledger& ledger() const { return ledger_; }
  const std::vector<std::string>& stops() const { return stops_; }
  // The frame of each named stop, the first time it came.
  const std::map<std::string, Pixels>& frames() const { return frames_; }
  // The screens from the bottom and the frame when the game first came back in a continued run.
  const std::vector<std::string>& restored_stack() const { return restored_stack_; }
  const Pixels& restored_frame() const { return restored_frame_; }
  bool won() const { return won_; }
  int updates() const { return updates_; }
  bool goal_met() const { return goal_met_; }
  const std::string& last_location() const { return last_location_; }

 private:
  using Wanted = std::map<std::string, int>;

  void act_(ScriptedApp& app, const std::string& kind);
  void keep_(ScriptedApp& app, const std::string& stop);
  void town_(ScriptedApp& app);
  void quest_(ScriptedApp& app);
  void shop_(ScriptedApp& app);
  bool shop_popup_(ScriptedApp& app, quern::fern_hollow::ShopScreenFarm& shop);
  void bouquets_(ScriptedApp& app);
  void day_(ScriptedApp& app);
  bool day_click_(ScriptedApp& app, quern::fern_hollow::Farm& farm, const std::string& only = "");
  void tutorial_(ScriptedApp& app);
  void note_session_();
  void fault_(ScriptedApp& app, const std::string& what);
  void click_(ScriptedApp& app, int x, int y);
  void click_(ScriptedApp& app, const quern::loom::Control& control);
  void key_(ScriptedApp& app, uint32_t scancode);

  quern::fern_hollow::Game* game_() const;
  std::string newest_location_() const;
  Wanted wanted_(quern::fern_hollow::QuestManager& quests);
  void refresh_wanted_();
  std::string quest_signature_() const;
  int water_held_() const;
  int products_held_() const;
  int kept_(const std::string& product, quern::fern_hollow::Farm& farm) const;
  int spare_products_() const;
  bool gives_wanted_(const std::string& kind) const;
  int plant_price_(const std::string& kind) const;
  std::string plant_kind_(quern::fern_hollow::Farm& farm);

  Goal goal_;
  bool continues_;
  Ledger ledger_;
  std::vector<std::string> stops_;
  std::map<std::string, Pixels> frames_;
  std::vector<std::string> restored_stack_;
  Pixels restored_frame_;
  std::string last_kind_;
  std::string last_location_;
  int on_top_ = 0;
  int updates_ = 0;
  // Updates until the next action on the same screen.
  int wait_ = 0;
  bool named_ = false;
  bool started_ = false;
  bool won_ = false;
  bool goal_met_ = false;
  bool leaving_ = false;
  bool back_seen_ = false;
  // This visit of the town: holders whose talk changed nothing.
  std::set<std::string> idle_holders_;
  std::string talked_holder_, signature_before_talk_;
  // This visit of the shop.
  bool sold_this_visit_ = false;
  bool sold_plant_this_visit_ = false;
  bool water_dialog_done_ = false;
  // The day's state.
  Wanted wanted_now_;
  int saving_ = 0;
  bool storage_filled_ = false;
  bool water_short_ = false;
};

}  // namespace game_main_test
