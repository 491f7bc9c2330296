#pragma once
// How a bug gets about: the walk to a plant on a ridge, eating it, wandering while no plant
// grows, and the walk-grid mark it holds (round its position while it stands, round the next
// cell of its path while it walks, so others see where it is going).
#include <cstdint>
#include <list>

#include "game/farm/way_map.h"
#include "q/math/point2.h"

namespace quern::fern_hollow {

class Bug;
class Ridge;

class BugMotion {
 public:
  explicit BugMotion(Bug* bug) : bug_(bug) {}
  ~BugMotion();
  BugMotion(const BugMotion&) = delete;
  BugMotion& operator=(const BugMotion&) = delete;

  // The bug's step while it neither shows a hit nor is out of life.
  void update(float seconds);
  // A random planted ridge, then the free cells just outside it (below, above, right, left)
  // until one has a path.
  void choose_target();
  // A random free cell right of the first eight columns, at most 20 tries.
  void wander();
  // Marks round the next cell of the path, or round the position while standing.
  void update_mark();
  void release_mark();
  // Ends the looping attack sound, if any.
  void stop_attack_sound();

  const math::Point2<float>& position() const { return position_; }
  void set_position(const math::Point2<float>& position) { position_ = position; }
  const std::list<WayMap::NodeIndex>& path() const { return path_; }
  const math::Point2<int>& target_point() const { return target_point_; }
  Ridge* target() const { return target_; }
  bool eating() const { return eating_; }
  int32_t direction() const { return direction_; }
  // Which way the bug faces until its next move.
  void set_direction(int32_t direction) { direction_ = direction; }
  int32_t mark() const { return mark_; }
  void set_mark(int32_t mark) { mark_ = mark; }
  int32_t attack_sound() const { return attack_sound_; }
  bool needs_placement() const { return needs_placement_; }
  void set_needs_placement(bool needs) { needs_placement_ = needs; }

 private:
  WayMap& way_map_() const;
  WayMap::NodeIndex cell_of_position_() const;
  // Moves a free read bug off an occupied cell.
  void place_();
  void eat_(float seconds);
  void walk_(float seconds);
  // The end of the path: stand there, and face the plant when there is one.
  void arrive_();
  // The path from start to the cell, when it is free and reachable.
  bool try_path_(const WayMap::NodeIndex& start, const WayMap::NodeIndex& cell);

  Bug* bug_;
  math::Point2<float> position_;
  math::Point2<int> target_point_;
  std::list<WayMap::NodeIndex> path_;
  int32_t mark_ = -1;
  bool eating_ = false;
  int32_t direction_ = 2;
  Ridge* target_ = nullptr;
  int32_t attack_sound_ = -1;
  bool needs_placement_ = false;
};

}  // namespace quern::fern_hollow
