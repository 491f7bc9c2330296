/*
 * Moves one bug over the farm's walk grid, one step per update(): it is put on a free cell if
 * asked, gets a plant to go for, and then bites, plans a wander or walks along path_.
 * choose_target() and wander() fill path_ and target_point_ through try_path_(), walk_() uses the
 * path up, and arrive_() starts the eating that eat_() carries on. The bug's own mark lies in the
 * same grid that the searches read, so it is released before a search or a walk and set again once
 * there is a new place or path.
 */
#include "game/farm/bug_motion.h"

#include <cmath>
#include <vector>

#include "game/farm/bug.h"
#include "game/farm/bug_arriver.h"
#include "game/farm/direction.h"
#include "game/farm/farm.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "platform/include/platform/crt.h"
#include "src/quern/loom/named_sounds.h"

namespace quern::fern_hollow {

namespace {
// Wandering never picks the field's first columns.
constexpr int32_t kWanderFirstColumn = 8;
constexpr int kWanderTries = 20;
constexpr int32_t kPlacementRings = 150;

float distance_to_point(const math::Point2<float>& from, const math::Point2<int>& to) {
  const float dx = static_cast<float>(to.x) - from.x;
  const float dy = static_cast<float>(to.y) - from.y;
  return std::sqrt(dx * dx + dy * dy);
}

math::Point2<int> as_point(const WayMap::NodeIndex& cell) { return {cell.x, cell.y}; }
}  // namespace

// The mark is given back through the bug's farm, so the farm and its grid must still be there when
// a marked bug goes.
BugMotion::~BugMotion() {
  release_mark();
  stop_attack_sound();
}

WayMap& BugMotion::way_map_() const { return bug_->farm()->way_map(); }

WayMap::NodeIndex BugMotion::cell_of_position_() const {
  return way_map_().cell_at(static_cast<int32_t>(position_.x), static_cast<int32_t>(position_.y));
}

void BugMotion::release_mark() {
  if (mark_ == -1) return;
  way_map_().release_mark(mark_);
  mark_ = -1;
}

void BugMotion::stop_attack_sound() {
  if (attack_sound_ == -1) return;
  quern::loom::stop_sound(attack_sound_);
  attack_sound_ = -1;
}

// mark_ holds one id, so the old mark must go first, or its cells would stay taken with nothing
// left to free them.
void BugMotion::update_mark() {
  release_mark();
  WayMap& grid = way_map_();
  if (path_.empty()) {
    mark_ = grid.occupy_around(static_cast<int32_t>(position_.x + 0.5f), static_cast<int32_t>(position_.y + 0.5f),
                               bug_->obst_radius());
  } else {
    const math::Point2<int> point = grid.cell_position(path_.front().x, path_.front().y);
    mark_ = grid.occupy_around(point.x, point.y, bug_->obst_radius());
  }
}

void BugMotion::place_() {
  // Cleared up front, so the search runs once even if no free cell turns up and the bug stays
  // where it was.
  needs_placement_ = false;
  WayMap& grid = way_map_();
  if (grid.is_free(cell_of_position_())) return;
  const math::Point2<int> arrival = bug_->farm()->bug_arriver().random_arrive_position();
  WayMap::NodeIndex found;
  if (!find_free_cell_near(grid, grid.cell_at(arrival.x, arrival.y), kPlacementRings, found)) return;
  const math::Point2<int> point = grid.cell_position(found.x, found.y);
  position_ = math::Point2<float>(static_cast<float>(point.x), static_cast<float>(point.y));
}

void BugMotion::update(float seconds) {
  if (needs_placement_) place_();
  // A wandering bug has no planted target, so it asks again on each step and can turn to a new
  // plant in mid-walk.
  if (!target_ || !target_->vegetation()) {
    eating_ = false;
    choose_target();
  }
  if (eating_) {
    eat_(seconds);
    return;
  }
  // eat_() may end a meal with the sound still playing; the next step that is not spent eating
  // silences it.
  stop_attack_sound();
  if (path_.empty()) {
    wander();
    return;
  }
  walk_(seconds);
}

void BugMotion::eat_(float seconds) {
  if (attack_sound_ == -1) attack_sound_ = quern::loom::play_sound("data/sounds/bug_attack", true, true);
  // Held: a plant dying of this bite is taken off its ridge by the farm, not here. One that
  // died under another bug this frame is not bitten again.
  const boost::shared_ptr<Vegetation> plant = target_ ? target_->vegetation() : nullptr;
  if (plant && plant->is_withered()) {
    target_ = nullptr;
    eating_ = false;
    return;
  }
  if (!plant) {
    eating_ = false;
    return;
  }
  plant->take_damage(static_cast<float>(bug_->attack()) * seconds);
  if (plant->is_withered()) {
    target_ = nullptr;
    eating_ = false;
  }
}

void BugMotion::walk_(float seconds) {
  WayMap& grid = way_map_();
  // The bug's own mark lies round the next cell and could make the is_free() test below fail;
  // every way out of this method marks anew.
  release_mark();
  float step = static_cast<float>(bug_->speed()) * seconds;
  math::Point2<int> next = grid.cell_position(path_.front().x, path_.front().y);
  float d = distance_to_point(position_, next);
  // One step may pass several cells. With step 10 and cells 4 and then 8 away, the first leg
  // leaves 6, and the bug ends 6 / 8 of the way along the second.
  while (d < step) {
    step -= d;
    position_ = math::Point2<float>(static_cast<float>(next.x), static_cast<float>(next.y));
    const WayMap::NodeIndex reached = path_.front();
    path_.pop_front();
    if (path_.empty()) {
      arrive_();
      return;
    }
    direction_ = direction_between(as_point(reached), as_point(path_.front()));
    if (!grid.is_free(path_.front())) {
      // Someone marked the next cell meanwhile: stop here and plan anew next step.
      path_.clear();
      target_ = nullptr;
      update_mark();
      return;
    }
    next = grid.cell_position(path_.front().x, path_.front().y);
    d = distance_to_point(position_, next);
  }
  const float part = step / d;
  position_.x += (static_cast<float>(next.x) - position_.x) * part;
  position_.y += (static_cast<float>(next.y) - position_.y) * part;
  update_mark();
}

void BugMotion::arrive_() {
  WayMap& grid = way_map_();
  position_ = math::Point2<float>(static_cast<float>(target_point_.x), static_cast<float>(target_point_.y));
  update_mark();
  if (!target_) return;
  eating_ = true;
  const math::Point2<int>* centre = target_->position();
  const WayMap::NodeIndex from = grid.cell_at(target_point_.x, target_point_.y);
  const WayMap::NodeIndex to = grid.cell_at(centre->x, centre->y);
  direction_ = direction_between(as_point(from), as_point(to));
}

// The caller releases the bug's own mark first, or the bug could stand in its own way.
bool BugMotion::try_path_(const WayMap::NodeIndex& start, const WayMap::NodeIndex& cell) {
  WayMap& grid = way_map_();
  if (!grid.is_free(cell)) return false;
  target_point_ = grid.cell_position(cell.x, cell.y);
  return find_path(path_, grid, start, cell);
}

void BugMotion::choose_target() {
  std::vector<Ridge*> planted;
  for (const auto& ridge : bug_->farm()->ridges())
    if (ridge->vegetation()) planted.push_back(ridge.get());
  // Nothing is touched when no ridge is planted, so a wanderer keeps its path and its mark.
  if (planted.empty()) return;
  target_ = planted[static_cast<size_t>(platform::crt::rand()) % planted.size()];

  WayMap& grid = way_map_();
  const WayMap::NodeIndex start = cell_of_position_();
  release_mark();
  const math::Point2<int> c = *target_->position();
  const math::Dimensions2<int> size = *target_->dimensions();
  const WayMap::NodeIndex centre = grid.cell_at(c.x, c.y);
  // Each scan walks one way from the centre cell and ends after the first cell past the
  // ridge's edge (one pixel of slack).
  struct Scan {
    int32_t dx, dy;
  };
  // The first direction with a path wins, even if another side is nearer.
  const Scan scans[] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
  for (const Scan& scan : scans) {
    WayMap::NodeIndex cell = centre;
    for (;;) {
      cell.x += scan.dx;
      cell.y += scan.dy;
      if (try_path_(start, cell)) {
        update_mark();
        return;
      }
      const math::Point2<int> point = grid.cell_position(cell.x, cell.y);
      bool past = false;
      // For a centre at y 200 and a height of 60 the scan ends at the first cell at 232 or more.
      if (scan.dy > 0) past = point.y > c.y + size.height / 2 + 1;
      if (scan.dy < 0) past = point.y < c.y - size.height / 2 - 1;
      if (scan.dx > 0) past = point.x > c.x + size.width / 2 + 1;
      if (scan.dx < 0) past = point.x < c.x - size.width / 2 - 1;
      if (past) break;
    }
  }
  // Without a target the next update() draws a ridge again, perhaps another one.
  target_ = nullptr;
  update_mark();
}

void BugMotion::wander() {
  release_mark();
  WayMap& grid = way_map_();
  // A field no wider than the skipped columns has nowhere to wander to.
  if (grid.size_x() <= kWanderFirstColumn || grid.size_y() <= 0) return;
  const WayMap::NodeIndex start = cell_of_position_();
  for (int attempt = 0; attempt < kWanderTries; ++attempt) {
    WayMap::NodeIndex cell;
    // With 40 columns the remainder is 0 to 31, which gives columns 8 to 39.
    cell.x = platform::crt::rand() % (grid.size_x() - kWanderFirstColumn) + kWanderFirstColumn;
    cell.y = platform::crt::rand() % grid.size_y();
    if (try_path_(start, cell)) {
      update_mark();
      return;
    }
  }
}

}  // namespace quern::fern_hollow
