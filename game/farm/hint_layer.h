#pragma once
// The transparent layer over the field that answers the game's events with short feedback:
// floating texts (points, bonus words, warnings) rising for one second, and heart bars over hit
// bugs, damaged plants and hungry plants. It also grants the day's small rewards: experience
// for gathering and watering (with the fast and economical bonuses), a coin per bug killed on a
// farm without plants, and the free water of the first time the player runs dry.
//
// It has no clock of its own: everything moves in on_tick, which the farm's frame raises, so a
// paused day freezes the hints.
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "game/farm/game_events.h"
#include "game/screens/maker.h"
#include "q/io/vitality.h"
#include "q/math/point2.h"
#include "q/stopwatch.h"
#include "src/quern/loom/gui/control.h"

namespace Loom {
class Color;
class Font;
}  // namespace Loom

namespace quern::loom {
class StringSpot;
}

namespace quern::fern_hollow {

class Farm;
class HeartProgress;

// What the layer reads of a bug, through a replaceable reader (read_bug unless a test puts in
// its own). Without a reader, bug events show nothing.
struct BugReading {
  math::Point2<float> position{0.0f, 0.0f};
  float life = 0.0f;
  float max_life = 0.0f;
  int exp = 0;
  Farm* farm = nullptr;
  // The bug's own notice of its end.
  VitalityWatcher watcher;
};
using BugReader = Maker<std::optional<BugReading>(Bug*)>;
BugReader& bug_reader();
std::optional<BugReading> read_bug(Bug* bug);

class HintLayer : public quern::loom::Control {
 public:
  class Impl;

  explicit HintLayer(quern::loom::Control* parent);
  ~HintLayer() override;

  // The listener its owner adds to the game's events and removes before the layer goes.
  Impl* impl() const { return impl_.get(); }
  // Shows or refreshes the plant's hunger bar without opening a fast-pour window.
  void show_hunger_bar(Vegetation* vegetation);

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  std::unique_ptr<Impl> impl_;
};

class HintLayer::Impl : public GameEventsListener {
 public:
  // Each record watches its object: a record whose object went is dropped, never read.
  struct BugBar {
    math::Point2<int> position{0, 0};
    float life = 0.0f;
    bool dead = false;
    float hold = 0.0f;
    float fade = 0.0f;
    std::shared_ptr<HeartProgress> bar;
    VitalityWatcher watcher;
  };
  struct DamageBar {
    math::Point2<int> position{0, 0};
    float life = 0.0f;
    float hold = 0.0f;
    float fade = 0.0f;
    std::shared_ptr<HeartProgress> bar;
    VitalityWatcher watcher;
  };
  struct HungerBar {
    math::Point2<int> position{0, 0};
    float value = 0.0f;
    float full = 0.0f;
    float fade = 0.0f;
    bool finished = false;
    std::shared_ptr<HeartProgress> bar;
    VitalityWatcher watcher;
  };
  struct FloatingHint {
    std::shared_ptr<quern::loom::StringSpot> spot;
    float life = 1.0f;
    float rise = 0.0f;
  };

  Impl();
  ~Impl() override;

  void on_tick(float seconds) override;
  void on_bug_hit(Bug* bug, float damage) override;
  void on_bug_die(Bug* bug) override;
  void on_product_appear(Vegetation* vegetation, Product* product) override;
  void on_product_harvest(Vegetation* vegetation, Product* product) override;
  void on_item_picked_up(InventoryItem* item, Game* game) override;
  void on_vegetation_damaged(Vegetation* vegetation, float damage) override;
  void on_vegetation_hunger(Vegetation* vegetation) override;
  void on_hunger_timer_started(Vegetation* vegetation, bool poured_by_player) override;
  void on_day_end() override;
  void on_no_room(Vegetation* vegetation, Product* product) override;
  void on_no_water(Vegetation* vegetation) override;

  void show_hunger_bar(Vegetation* vegetation);
  void draw(Loom::Graphics* g);

  const std::map<Bug*, BugBar>& bug_bars() const { return bug_bars_; }
  const std::map<Vegetation*, DamageBar>& damage_bars() const { return damage_bars_; }
  const std::map<Vegetation*, HungerBar>& hunger_bars() const { return hunger_bars_; }
  const std::list<FloatingHint>& hints() const { return hints_; }
  const std::map<Product*, float>& gather_windows() const { return gather_windows_; }
  const std::map<Vegetation*, float>& pour_windows() const { return pour_windows_; }
  int gather_combo() const { return gather_combo_; }
  int pour_combo() const { return pour_combo_; }
  int free_water_left() const { return free_water_left_; }
  float free_water_rate() const { return free_water_rate_; }

 private:
  struct Bonus {
    const char* level;
    int multiplier;
  };
  static Bonus bonus_for_(float seconds_left);
  static std::wstring bonus_word_(const std::string& prefix, float seconds_left, int combo);

  quern::loom::StringSpot& add_hint_(const std::string& font, const Loom::Color& color, const std::wstring& text);
  // The spot's dimensions centred on the point.
  quern::loom::StringSpot& add_centred_hint_(const std::string& font, const Loom::Color& color,
                                             const std::wstring& text, const math::Point2<int>& centre);
  // A bonus word 1.5 font heights above the point, its points 10 pixels above it.
  void show_bonus_at_(const math::Point2<int>& at, const std::wstring& word, int points);
  void show_bonus_at_vegetation_(Vegetation* vegetation, const std::wstring& word, int points);
  // False when the first-time tutorial took over.
  bool first_time_passed_(Vegetation* vegetation, const char* topic);
  void free_water_step_(float seconds);

  std::map<Bug*, BugBar> bug_bars_;
  std::map<Vegetation*, DamageBar> damage_bars_;
  std::map<Vegetation*, HungerBar> hunger_bars_;
  std::list<FloatingHint> hints_;
  std::map<Product*, float> gather_windows_;
  std::map<Vegetation*, float> pour_windows_;
  quern::Stopwatch no_water_watch_;
  quern::Stopwatch no_room_watch_;
  int gather_combo_ = 1;
  int pour_combo_ = 1;
  int free_water_left_ = 0;
  float free_water_accumulator_ = 0.0f;
  float free_water_rate_ = 1.0f;
  Farm* free_water_farm_ = nullptr;
};

}  // namespace quern::fern_hollow
