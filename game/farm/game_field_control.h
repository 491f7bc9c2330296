#pragma once
// The field control the game installs: it covers the game screen, turns the pointer and the
// clicks into the farm's actions, draws the farm's objects in depth order every frame, runs the
// farm's effects and owns the hint layer. With cheats on, keys end the day and show debug
// overlays.
#include <list>
#include <memory>

#include "game/farm/control_makers.h"
#include "game/farm/way_map.h"

namespace Loom {
class Font;
}

namespace quern::fern_hollow {

class HintLayer;

class GameFieldControl : public FieldControl {
 public:
  // The debug keys (virtual-key codes).
  static constexpr int kShowObstaclesKey = 79;
  static constexpr int kEndDayKey = 70;
  static constexpr int kShowWayMapKey = 87;
  static constexpr int kShowPathsKey = 66;
  static constexpr int kShowWaveKey = 73;

  GameFieldControl(quern::loom::Control* parent, Farm* farm);
  // The hint layer's listener leaves the game's events before the layer goes.
  ~GameFieldControl() override;

  quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
  // Never marks the event handled: the controls below still receive it.
  quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

  void show_hunger_bar(Vegetation* vegetation) override;

  HintLayer* hint_layer() const { return hint_layer_.get(); }
  int cursor_kind() const { return cursor_kind_; }
  bool shows_obstacles() const { return show_obstacles_; }
  bool shows_way_map() const { return show_way_map_; }
  bool shows_paths() const { return show_paths_; }
  bool shows_wave() const { return show_wave_; }
  // The debug overlays' "Times New Roman" 14, made on first use and kept with the control: a font
  // made for one application (a test process makes several) must not draw for the next.
  std::shared_ptr<Loom::Font> debug_font();

 protected:
  void on_update(float seconds) override;
  void on_draw(Loom::Graphics* g) override;

 private:
  void set_cursor_kind_(int kind);
  void draw_quest_items_(Loom::Graphics* g);
  void draw_obstacles_(Loom::Graphics* g);
  void draw_way_map_(Loom::Graphics* g);
  // Each step five times: in place and shifted a pixel each way.
  void draw_path_(Loom::Graphics* g, const std::list<WayMap::NodeIndex>& path);
  void draw_paths_(Loom::Graphics* g);
  void draw_wave_(Loom::Graphics* g);

  Farm* farm_;
  int cursor_kind_ = 0;
  std::unique_ptr<HintLayer> hint_layer_;
  bool show_obstacles_ = false;
  bool show_way_map_ = false;
  bool show_paths_ = false;
  bool show_wave_ = false;
  std::shared_ptr<Loom::Font> debug_font_;
};

// The field control's maker, installed by the game application.
void install_field_control_maker();

}  // namespace quern::fern_hollow
