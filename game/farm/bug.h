#pragma once
// A pest of the farm. It walks the walk grid to a plant, eats it and moves on when it dies; the
// player's weapon and the helper hit it, and a bug out of life either dies (dropping its items)
// or, when its type names a "reincorn" type, turns into that type after its hit and change
// animations. Its type is a node "root/bugs/<type>" of the "bugs" property manager, read through
// a holder kept live, so edits of the data reach the bug at once. The pictures come from the
// game's per-kind caches; each bug owns only its animation spots.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/farm/bug_motion.h"
#include "game/farm/visual_object.h"
#include "q/math/point2.h"

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io
namespace quern::loom {
class AnimationSpot;
class LoomPropertyHolder;
}  // namespace quern::loom

namespace quern::fern_hollow {

class Farm;

class Bug : public VisualObject {
 public:
  // Eight spots indexed by direction code.
  using AnimationSet = std::vector<std::shared_ptr<quern::loom::AnimationSpot>>;

  // Typeless, holding no mark: to be read, or to fill the picture caches.
  explicit Bug(Farm* farm);
  // Marks the walk grid round its position at once (one cell: the type is not loaded yet).
  Bug(const std::string& type, const math::Point2<float>& position, Farm* farm);
  ~Bug() override;
  Bug(const Bug&) = delete;
  Bug& operator=(const Bug&) = delete;

  // Loads the own type with full life and its pictures; throws what the loading throws.
  void init();
  // A new type with its full life.
  void set_type(const std::string& type);
  // The type's values bound to the fields; the life stays.
  void load_type();
  void set_items(const std::string& text);
  void load_animations();
  void load_animation_set(const std::string& kind, AnimationSet& set);
  // The type's picture folder under "data/bugs/" (the type's own name by default).
  std::string animation_folder() const;
  // The picture sets the type shows: move, stand, eat, hit, and reincorn when it changes type.
  std::vector<std::string> animation_kinds() const;

  // The farm's step of a living bug.
  void advance(float seconds);
  // A hit on a bug out of life is ignored.
  void take_hit(float damage);
  // Out of life, and no change into another type still to show.
  bool is_finished() const;
  AnimationSet& current_animations();
  // The spot now shown: entry `direction` of the current set; null before the pictures load.
  quern::loom::AnimationSpot* current_spot();

  int draw_order() override;
  void draw(Loom::Graphics* graphics) override;

  void release_mark() { motion_.release_mark(); }
  void update_mark() { motion_.update_mark(); }
  // Queues the farm's "bug" topic pointing at the bug.
  void show_tutorial();
  // The game's "stand" cache holds the type's pictures.
  static bool type_images_loaded(Farm* farm, const std::string& type);

  // Version 0: type, life, the motion (version 0, position, mark).
  void write(io::OStream& out) const;
  void read(io::IStream& in);

  Farm* farm() const { return farm_; }
  const std::string& type() const { return type_; }
  const math::Point2<float>& position() const { return motion_.position(); }
  const std::list<WayMap::NodeIndex>& path() const { return motion_.path(); }
  BugMotion& motion() { return motion_; }
  int32_t speed() const { return speed_; }
  int32_t attack() const { return attack_; }
  float life() const { return life_; }
  float full_life() const { return full_life_; }
  int32_t exp() const { return exp_; }
  int32_t obst_radius() const { return obst_radius_; }
  int32_t click_radius() const { return click_radius_; }
  const std::string& reincorn() const { return reincorn_; }
  const std::vector<std::string>& items() const { return items_; }
  bool hit() const { return hit_; }
  bool hit_pending() const { return hit_pending_; }
  float tutorial_delay() const { return tutorial_delay_; }
  const AnimationSet& reincorn_set() const { return reincorn_set_; }

 private:
  // Places the spot's frame box centred on the point.
  static void center_spot_(quern::loom::AnimationSpot& spot, const math::Point2<float>& point);
  void reincarnate_();

  Farm* farm_;
  std::string type_;
  int32_t speed_ = 0;
  int32_t attack_ = 0;
  float life_ = 0.0f;
  float full_life_ = 0.0f;
  int32_t exp_ = 1;
  int32_t obst_radius_ = 1;
  int32_t click_radius_ = 1;
  std::string reincorn_;
  float tutorial_delay_ = 3.0f;
  bool hit_ = false;
  bool hit_pending_ = false;
  BugMotion motion_{this};
  std::vector<std::string> items_;
  AnimationSet move_set_;
  AnimationSet stand_set_;
  AnimationSet eat_set_;
  AnimationSet hit_set_;
  AnimationSet reincorn_set_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> holder_;
};

}  // namespace quern::fern_hollow
