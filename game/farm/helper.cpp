/*
 * Moves, marks and draws the helper from frame to frame. Each update first lets the task chooser
 * run, then walks along the path of the task it holds, then advances the picture of the current
 * facing. The task's path links the two sides: the chooser and the tasks fill it, walking eats it
 * from the front, and an empty one means standing. The helper's own walk-grid mark has to be
 * released before cells are tested or paths planned, and set again once the path is settled.
 * Clicks and whistles only restart stopwatches that later calls compare with the limits below.
 */
#include "game/farm/saved_values.h"
#include "game/farm/helper.h"

#include <cmath>

#include "game/farm/bug_animation_selecter.h"
#include "game/farm/direction.h"
#include "game/farm/farm.h"
#include "game/progress/registrations.h"
#include "framework/media/graphics.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/animation_spot.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::fern_hollow {

namespace {
const std::string kType = kHelperType;
const std::string kTypeNode = "root/bugs/helper";
constexpr int32_t kHelperRecordVersion = 0;
constexpr int kPlacementTries = 20;
constexpr int32_t kDetourRings = 5;
constexpr uint64_t kClickPauseMs = 15000;
constexpr uint64_t kBoostMs = 4999;
constexpr uint64_t kWhistlePauseMs = 1000;
constexpr float kBoostFactor = 0.5f;

// Nearest whole number for values from zero up, since the cast cuts the fraction off: 12.4 gives
// 12 and 12.5 gives 13.
int helper_round(float value) { return static_cast<int>(value + 0.5f); }

math::Point2<int> cell_as_point(const WayMap::NodeIndex& cell) { return {cell.x, cell.y}; }

// A spot is placed by its corner, so half of the frame is taken off, in whole pixels: a frame 65
// wide moves it left by 32.
void center_on(quern::loom::AnimationSpot& spot, const math::Point2<float>& point) {
  const math::Dimensions2<int> frame = spot.frame_dimensions();
  spot.set_position(math::Vector2<float>(point.x - static_cast<float>(frame.width / 2),
                                         point.y - static_cast<float>(frame.height / 2)));
}
}  // namespace

Helper::Helper() {
  namespace qp = quern::properties;
  // The holder is kept as a member, and the updaters made below are given the addresses of this
  // object's fields. Those addresses hold only while the helper stays where it was built, which
  // the deleted copying ensures.
  properties_ = std::make_unique<quern::loom::LoomPropertyHolder>("root/common/helper", false);
  quern::loom::LoomPropertyHolder& p = *properties_;
  speed_ = p.property("speed", 100, qp::make_value_updater(&speed_));
  radius_ = p.property("radius", 25, qp::make_value_updater(&radius_));
  attack_ = p.property("attack", 1.0f, qp::make_value_updater(&attack_));
  attack_period_ = p.property("attack_period", 0.5f, qp::make_value_updater(&attack_period_));
  attack_range_ = p.property("attack_range", 75.0f, qp::make_value_updater(&attack_range_));
  start_skill_prob_ = p.property("start_skill_prob", 0.1f, qp::make_value_updater(&start_skill_prob_));
  per_level_skill_prob_ = p.property("per_level_skill_prob", 0.1f, qp::make_value_updater(&per_level_skill_prob_));
  icon_offset_ = p.property("icon_offset", math::Vector2<int>(3, -47), qp::make_value_updater(&icon_offset_));
  click_radius_ = p.property("click_radius", 25, qp::make_value_updater(&click_radius_));
  load_animations();
}

// A farm that outlives its helper keeps no mark of it.
Helper::~Helper() { detach(); }

// Grows with y: a helper at y 250.7 gets 10250.
int Helper::draw_order() { return static_cast<int>(position_.y) + 10000; }

void Helper::load_animations() {
  load_animation_set_("move", move_spots_);
  load_animation_set_("stand", stand_spots_);
}

void Helper::load_animation_set_(const std::string& name, AnimationSet& set) {
  // The folder is read in a scope of its own, so that this holder is gone before the one for the
  // animation node is opened. The type name serves as the folder when the data gives none.
  std::string folder;
  {
    quern::loom::LoomPropertyHolder node(kTypeNode, "bugs");
    folder = node.property_text("folder", kType, nullptr);
  }
  // A reference into the map: the selecter is made on the first load of this name and found again
  // on later ones, as when a saved helper is read.
  std::shared_ptr<BugAnimationSelecter>& selecter = animation_selecters_[name];
  if (!selecter) selecter = std::make_shared<BugAnimationSelecter>(name);
  const BugAnimationSelecter::Images& pictures = selecter->images(kType, folder);
  quern::loom::LoomPropertyHolder anim(kTypeNode + "/anims/" + name, "bugs");
  const float play_time = anim.property("play_time", 1.0f, nullptr);
  const bool loop = anim.property("loop", true, nullptr);
  const bool additive = anim.property("additive", false, nullptr);
  set.resize(8);
  // Old spots are replaced by new ones, so a reload starts the animation again. The index is the
  // direction code, 0 to 7; the code 8 for no direction has no spot.
  for (size_t d = 0; d < 8; ++d) {
    auto spot = std::make_shared<quern::loom::AnimationSpot>();
    spot->set_image(pictures[d]);
    center_on(*spot, position_);
    spot->set_play_time(play_time);
    spot->set_loop(loop);
    if (additive) spot->set_additive(true);
    spot->play();
    set[d] = spot;
  }
}

// Null without a task. The pointer leads into the task itself, so it must be fetched again after
// anything that may replace the task.
std::list<WayMap::NodeIndex>* Helper::path_() {
  HelperTarget* task = task_chooser_.task();
  return task ? &task->path : nullptr;
}

Helper::AnimationSet& Helper::current_animations() {
  const std::list<WayMap::NodeIndex>* path = path_();
  return path && !path->empty() ? move_spots_ : stand_spots_;
}

// Null for a direction outside the set, so callers have to test the result.
quern::loom::AnimationSpot* Helper::current_spot() {
  AnimationSet& set = current_animations();
  if (direction_ < 0 || static_cast<size_t>(direction_) >= set.size()) return nullptr;
  return set[static_cast<size_t>(direction_)].get();
}

void Helper::advance_spot_(float seconds) {
  quern::loom::AnimationSpot* spot = current_spot();
  if (!spot) return;
  spot->update(seconds);
  // Done after the update, because the frame now showing may differ in size from the one before.
  center_on(*spot, position_);
}

void Helper::put_on_farm(Farm* farm) {
  farm_ = farm;
  place_randomly();
}

void Helper::drop_task() {
  release_mark();
  task_chooser_.drop_task();
}

// The mark is released while the farm pointer is still there, as release_mark does nothing without
// it. The task goes too, since tasks keep a pointer to the farm.
void Helper::detach() {
  if (!farm_) return;
  release_mark();
  mark_id_ = -1;
  task_chooser_.drop_task();
  farm_ = nullptr;
}

void Helper::update(float seconds) {
  // A loaded position is checked here and not in read, because the check needs the farm's grid. A
  // free cell is kept; a taken one leads to a random draw. The flag is cleared even if that draw
  // finds nothing, so the check runs once per load.
  if (needs_placement_ && farm_) {
    const WayMap& grid = farm_->way_map();
    if (!grid.is_free(grid.cell_at(static_cast<int32_t>(position_.x), static_cast<int32_t>(position_.y))))
      place_randomly();
    needs_placement_ = false;
  }
  // May end slightly below zero, which can_attack accepts.
  if (attack_cooldown_ > 0.0f) attack_cooldown_ -= seconds;
  task_chooser_.update(seconds);
  // Taken after the chooser has run, which may have deleted the old task along with its path. A
  // path planned in this update is walked at once.
  const std::list<WayMap::NodeIndex>* path = path_();
  if (path && !path->empty() && farm_) walk_(seconds);
  advance_spot_(seconds);
}

// Needs a farm and a task with a non-empty path, which update has tested. One call can pass
// several cells and carries the rest of the distance over from one to the next.
void Helper::walk_(float seconds) {
  WayMap& grid = farm_->way_map();
  std::list<WayMap::NodeIndex>& path = *path_();
  // Read before the steps below change the list; the helper is put on this point when the last
  // cell is reached.
  const math::Point2<int> target = grid.cell_position(path.back().x, path.back().y);
  // Otherwise the helper's own mark could make the cells around it look taken.
  release_mark();
  const float factor = task_chooser_.task()->speed() + (is_boosted() ? kBoostFactor : 0.0f);
  // Distance for this frame: speed 100, a task factor of 1 and a boost of 0.5 over 0.1 seconds
  // give 15.
  float budget = static_cast<float>(speed_) * factor * seconds;
  // The next cell may have been taken since the path was planned. A free cell within five rings
  // then stands in for it; with none, the path is dropped and the helper stays, marked where it
  // stands.
  if (!grid.is_free(path.front())) {
    WayMap::NodeIndex detour;
    if (!find_free_cell_near(grid, path.front(), kDetourRings, detour)) {
      path.clear();
      mark();
      return;
    }
    path.front() = detour;
  }
  for (;;) {
    const math::Point2<int> next = grid.cell_position(path.front().x, path.front().y);
    const float dx = static_cast<float>(next.x) - position_.x;
    const float dy = static_cast<float>(next.y) - position_.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (budget <= d) {
      // With no distance left and no budget, the division would be zero by zero.
      if (d > 0.0f) {
        position_.x += dx * (budget / d);
        position_.y += dy * (budget / d);
      }
      break;
    }
    // With a budget of 15 and cells 10 apart, the first cell uses up 10 and the remaining 5 carry
    // the helper halfway to the second.
    budget -= d;
    position_ = math::Point2<float>(static_cast<float>(next.x), static_cast<float>(next.y));
    const WayMap::NodeIndex reached = path.front();
    path.pop_front();
    if (path.empty()) {
      position_ = math::Point2<float>(static_cast<float>(target.x), static_cast<float>(target.y));
      break;
    }
    // The facing changes when a cell is reached, from that cell to the next one, so the stretch to
    // the first cell keeps the old facing.
    set_direction(direction_between(cell_as_point(reached), cell_as_point(path.front())));
    // Later cells get no detour: a taken one ends the walk on the cell just reached.
    if (!grid.is_free(path.front())) {
      path.clear();
      break;
    }
  }
  mark();
}

void Helper::mark() {
  // The old mark goes first, so the helper holds one mark at most.
  release_mark();
  if (!farm_) return;
  WayMap& grid = farm_->way_map();
  const std::list<WayMap::NodeIndex>* path = path_();
  if (path && !path->empty()) {
    const math::Point2<int> point = grid.cell_position(path->front().x, path->front().y);
    mark_id_ = grid.occupy_around(point.x, point.y, radius_);
  } else {
    mark_id_ = grid.occupy_around(helper_round(position_.x), helper_round(position_.y), radius_);
  }
}

void Helper::release_mark() {
  if (mark_id_ != -1 && farm_) farm_->way_map().release_mark(mark_id_);
}

void Helper::place_randomly() {
  if (!farm_) return;
  const WayMap& grid = farm_->way_map();
  WayMap::NodeIndex cell;
  // Leaves before anything has changed, so the old position and mark stay. The old mark still lies
  // on the grid during the draw, and its cells count as taken.
  if (!draw_free_cell(grid, kPlacementTries, cell)) return;
  const math::Point2<int> point = grid.cell_position(cell.x, cell.y);
  position_ = math::Point2<float>(static_cast<float>(point.x), static_cast<float>(point.y));
  mark();
  // Zero seconds: the picture is centred on the new point without moving its animation on.
  advance_spot_(0.0f);
}

bool Helper::can_be_clicked() const { return click_watch_.elapsed_ms() > kClickPauseMs; }

// Does not test can_be_clicked; that is up to the caller. The boost lasts about 5 seconds and the
// click pause 15, so a caller that tests gets at most one boost per pause.
void Helper::on_click() {
  click_watch_.restart(0);
  quern::loom::play_sound("data/sounds/helper_click", false, true);
  boost_watch_.restart(0);
}

bool Helper::is_boosted() const { return boost_watch_.elapsed_ms() <= kBoostMs; }

bool Helper::can_whistle() const { return whistle_watch_.elapsed_ms() > kWhistlePauseMs; }

// Leaves the can_whistle test to the caller. That limit of 1000 ms is longer than the chooser's
// own pause of 750 ms, so a caller that keeps to it lets the chooser pick again before the next
// whistle.
void Helper::whistle() {
  whistle_watch_.restart(0);
  quern::loom::play_sound("data/sounds/whistle_to_helper", false, true);
  task_chooser_.whistle();
}

float Helper::attack_power() const { return is_boosted() ? attack_ * 2.0f : attack_; }

void Helper::set_direction(int32_t direction) {
  if (direction != kDirectionNone) direction_ = direction;
}

void Helper::draw(Loom::Graphics* graphics) {
  quern::loom::AnimationSpot* spot = current_spot();
  if (spot) {
    // Set at each draw, as the mirroring depends on the current facing: the three leftward
    // directions are drawn flipped.
    spot->set_mirrored(direction_ == kDirectionLeft || direction_ == kDirectionLeftUp ||
                       direction_ == kDirectionLeftDown);
    spot->draw(graphics);
  }
  HelperTarget* task = task_chooser_.task();
  if (!task) return;
  const std::shared_ptr<Loom::Image> icon = task->icon();
  // With the default offset, a helper at (100.4, 200.6) has its icon drawn at (103, 154).
  if (icon)
    graphics->DrawImage(icon, helper_round(position_.x) + icon_offset_.x, helper_round(position_.y) + icon_offset_.y);
}

// The order and types must match read. The mark id is written although read throws it away, so it
// has to stay in the record.
void Helper::write(io::OStream& out) const {
  out << kHelperRecordVersion << position_.x << position_.y << mark_id_ << direction_;
}

void Helper::read(io::IStream& in) {
  int32_t version = 0;
  int32_t saved_mark = -1;
  in >> version >> position_.x >> position_.y >> saved_mark >> direction_;
  saved::coordinate(position_.x, "helper position");
  saved::coordinate(position_.y, "helper position");
  saved::in_range<int32_t>(direction_, kDirectionLeft, kDirectionNone, "helper direction");
  // The grid is rebuilt after loading: the saved id names nothing now.
  mark_id_ = -1;
  needs_placement_ = true;
  // Comes after the position has been read, because new spots are centred on it.
  load_animations();
}

}  // namespace quern::fern_hollow
