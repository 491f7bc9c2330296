#pragma once
// The farm shop's layout editor, for builders of locations: with "debug/@cheats_enabled" set it
// drags the installed barrels and boxes, moves, resizes, adds and deletes the farm's obstacles,
// shows the walk grid, and writes every change straight into the location's file. Ctrl+E turns
// editing on and off; O toggles the obstacles, W the walk grid. Without the switch it does
// nothing at all. The file is written loose under "xml/locations/": a run folder whose "xml.pak"
// holds the same file keeps reading the packed one, so editing runs use the staged folder with
// loose XML (game-dev).
#include <functional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "q/math/dimensions2.h"
#include "q/math/point2.h"

namespace Loom {
class Graphics;
}
namespace pugi {
class xml_node;
}
namespace quern::loom::events {
class Event;
}
namespace quern::loom::xml {
class PugiXmlNodeReader;
}

namespace quern::fern_hollow {

class Farm;
class Game;
class Obstacle;
class UnitStorage;

class FarmLayoutEditor {
 public:
  static constexpr int kControlKey = 17;
  static constexpr int kEditKey = 69;      // E
  static constexpr int kObstaclesKey = 79;  // O
  static constexpr int kWalkGridKey = 87;   // W
  static constexpr int kInsertKey = 45;
  static constexpr int kDeleteKey = 46;
  // The lower right square of a selected obstacle that resizes it.
  static constexpr int kHandleSize = 10;

  // Edits the game's current farm and the file of the location.
  FarmLayoutEditor(Game* game, const std::string& location);

  // The shop's input handler passes every cursor event and key press; dragging and resizing are
  // the handler's, held between a press and its release.
  void handle_event(const quern::loom::events::Event& event, bool& dragging, bool& resizing);
  // The label, the farm's objects, the grid and the marks, over the farm picture.
  void draw(Loom::Graphics* g);

  bool editing() const { return editing_; }
  bool obstacle_mode() const { return obstacle_mode_; }
  bool show_walk_grid() const { return show_walk_grid_; }
  const boost::shared_ptr<Obstacle>& selected_obstacle() const { return selected_obstacle_; }
  int dragged_barrel() const { return dragged_barrel_; }
  int dragged_box() const { return dragged_box_; }

 private:
  Farm* farm_() const;
  void press_(const math::Point2<int>& at, bool& resizing);
  void move_(const math::Point2<int>& d, bool resizing);
  // A barrel or box moved by d: its record, its pictures and its place in the file.
  void drag_unit_(UnitStorage& storage, const math::Point2<int>& at, const math::Point2<int>& d,
                  const std::function<void(const math::Point2<int>&)>& place, const char* list, int index);
  void key_(int key, bool control_down);
  void insert_obstacle_();
  void delete_selected_obstacle_();

  // Reads the location's file, lets the change edit the document and writes it back. A file
  // that could not be read is never written: the farm keeps the change in memory only.
  template <class Change>
  void edit_location_file_(Change change);
  // The "position" of the child element number `index` of "farm/<list>", when it has one.
  void write_unit_position_(const char* list, int index, const math::Point2<int>& position);

  void draw_objects_(Loom::Graphics* g);
  void draw_walk_grid_(Loom::Graphics* g);
  void draw_obstacles_(Loom::Graphics* g);
  void draw_selection_(Loom::Graphics* g);
  void draw_dragged_unit_(Loom::Graphics* g);
  // A black box with the name in white at the rectangle's top left, not clipped to it; what
  // the caller adds goes between the box and the text.
  void draw_name_(Loom::Graphics* g, const math::Point2<int>& at, const std::string& name,
                  const std::function<void()>& over_box = {});

  Game* game_;
  std::string location_;
  bool editing_ = false;
  bool obstacle_mode_ = false;
  bool show_walk_grid_ = false;
  boost::shared_ptr<Obstacle> selected_obstacle_;
  int dragged_barrel_ = -1;
  int dragged_box_ = -1;
};

}  // namespace quern::fern_hollow
