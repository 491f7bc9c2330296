#pragma once
// The player's helper: it walks the farm on its own along its task's walk-grid path, holds a
// walk-grid mark round where it stands or is heading, speeds up for a while when clicked and
// drops its task when whistled at. Its tunable values live in "root/common/helper" on the
// language manager and follow later edits; its pictures are the "helper" entry of the bug data.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/farm/helper_task_chooser.h"
#include "game/farm/visual_object.h"
#include "q/math/point2.h"
#include "q/math/vector2.h"
#include "q/stopwatch.h"

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io
namespace quern::loom {
class AnimationSpot;
class LoomPropertyHolder;
}  // namespace quern::loom

namespace quern::fern_hollow {

class BugAnimationSelecter;
class Farm;

class Helper : public VisualObject {
 public:
  // Eight spots indexed by direction code.
  using AnimationSet = std::vector<std::shared_ptr<quern::loom::AnimationSpot>>;

  // Off any farm, facing right; loads its pictures.
  Helper();
  ~Helper() override;
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  int draw_order() override;
  void draw(Loom::Graphics* graphics) override;

  // The farm only: a read helper keeps its saved position.
  void set_farm(Farm* farm) { farm_ = farm; }
  // On a random free cell of the farm.
  void put_on_farm(Farm* farm);
  // Gives back its mark and drops its task.
  void drop_task();
  // Off its farm, with no mark and no task.
  void detach();
  void update(float seconds) override;
  // Up to 20 random cells; nothing changes when all are taken.
  void place_randomly();
  // Round the path's next cell while walking, else round its own point.
  void mark();
  // The id stays; the grid ignores an id released already.
  void release_mark();

  bool can_be_clicked() const;
  void on_click();
  bool is_boosted() const;
  bool can_whistle() const;
  void whistle();
  bool can_attack() const { return attack_cooldown_ <= 0.0f; }
  void restart_attack_cooldown() { attack_cooldown_ = attack_period_; }
  float attack_power() const;
  // 8 (none) keeps the current facing.
  void set_direction(int32_t direction);

  void load_animations();
  // Walking while the current task has a path.
  AnimationSet& current_animations();
  quern::loom::AnimationSpot* current_spot();

  // Version 0: position, the mark id, the direction.
  void write(io::OStream& out) const;
  void read(io::IStream& in);

  Farm* farm() const { return farm_; }
  const math::Point2<float>& position() const { return position_; }
  void set_position(const math::Point2<float>& position) { position_ = position; }
  int32_t direction() const { return direction_; }
  int32_t mark_id() const { return mark_id_; }
  bool needs_placement() const { return needs_placement_; }
  int32_t speed() const { return speed_; }
  int32_t radius() const { return radius_; }
  float attack() const { return attack_; }
  float attack_period() const { return attack_period_; }
  float attack_range() const { return attack_range_; }
  float start_skill_prob() const { return start_skill_prob_; }
  float per_level_skill_prob() const { return per_level_skill_prob_; }
  float attack_cooldown() const { return attack_cooldown_; }
  const math::Vector2<int>& icon_offset() const { return icon_offset_; }
  int32_t click_radius() const { return click_radius_; }
  HelperTaskChooser& task_chooser() { return task_chooser_; }
  const AnimationSet& move_spots() const { return move_spots_; }
  const AnimationSet& stand_spots() const { return stand_spots_; }

 private:
  void load_animation_set_(const std::string& name, AnimationSet& set);
  void walk_(float seconds);
  // The current spot advanced and centred on the position again.
  void advance_spot_(float seconds);
  std::list<WayMap::NodeIndex>* path_();

  Farm* farm_ = nullptr;
  HelperTaskChooser task_chooser_{this};
  Stopwatch click_watch_;
  Stopwatch whistle_watch_;
  Stopwatch boost_watch_;
  int32_t speed_ = 100;
  int32_t radius_ = 25;
  float attack_ = 1.0f;
  float attack_period_ = 0.5f;
  float attack_range_ = 75.0f;
  float start_skill_prob_ = 0.1f;
  float per_level_skill_prob_ = 0.1f;
  float attack_cooldown_ = 0.0f;
  math::Vector2<int> icon_offset_{3, -47};
  math::Point2<float> position_{0.0f, 0.0f};
  int32_t direction_ = 1;
  int32_t mark_id_ = -1;
  AnimationSet move_spots_;
  AnimationSet stand_spots_;
  int32_t click_radius_ = 25;
  std::map<std::string, std::shared_ptr<BugAnimationSelecter>> animation_selecters_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> properties_;
  bool needs_placement_ = false;
};

}  // namespace quern::fern_hollow
