/*
 * Runs one bug from its type's data to its drawing. Setting or reading a type fills the fields
 * first and the animation spots second, because the reincorn name decides whether a change set is
 * built. Each farm step then turns a pending hit into a shown one, moves the bug if it may walk,
 * advances the spot on show and, once life is gone, lets the change animation run out before the
 * next type replaces this one. The hit flag, the life and the motion together choose the spot, so
 * stepping and drawing agree on it.
 */
#include "game/farm/saved_values.h"
#include "game/farm/bug.h"

#include "game/farm/bug_animation_selecter.h"
#include "game/farm/farm.h"
#include "q/split_list.h"
#include "game/progress/game.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/animation_spot.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::fern_hollow {

namespace {
const std::string kTypeFolder = "root/bugs/";
constexpr int32_t kBugRecordVersion = 0;

// These are the directions BugAnimationSelecter fills from a twin's file: 4 shows the picture of
// 5, 0 that of 1 and 6 that of 7.
bool shown_mirrored(int32_t direction) { return direction == 0 || direction == 4 || direction == 6; }

quern::loom::AnimationSpot* spot_of(Bug::AnimationSet& set, int32_t direction) {
  if (direction < 0 || static_cast<size_t>(direction) >= set.size()) return nullptr;
  return set[static_cast<size_t>(direction)].get();
}

// Adds a half and truncates, which rounds to the nearest for coordinates from zero up: 10.4 gives
// 10 and 10.6 gives 11.
math::Point2<int> rounded_point(const math::Point2<float>& point) {
  return {static_cast<int>(point.x + 0.5f), static_cast<int>(point.y + 0.5f)};
}
}  // namespace

Bug::Bug(Farm* farm) : farm_(farm) {}

Bug::Bug(const std::string& type, const math::Point2<float>& position, Farm* farm) : farm_(farm), type_(type) {
  motion_.set_position(position);
  motion_.update_mark();
}

// Defined here because the header only declares LoomPropertyHolder, and deleting holder_ needs the
// complete type.
Bug::~Bug() = default;

void Bug::init() {
  set_type(type_);
  load_animations();
}

void Bug::set_type(const std::string& type) {
  items_.clear();
  reincorn_.clear();
  // A copy: the caller may pass our own reincorn name.
  type_ = std::string(type);
  load_type();
  life_ = full_life_;
}

void Bug::load_type() {
  namespace qp = quern::properties;
  // The old type's updaters point at these same fields, so their holder goes before the new one
  // binds them.
  holder_.reset();
  holder_ = std::make_unique<quern::loom::LoomPropertyHolder>(kTypeFolder + type_, "bugs");
  quern::loom::LoomPropertyHolder& p = *holder_;
  speed_ = p.property("speed", 50, qp::make_value_updater(&speed_));
  attack_ = p.property("attack", 1, qp::make_value_updater(&attack_));
  full_life_ = p.property("life", 5.0f, qp::make_value_updater(&full_life_));
  exp_ = p.property("exp", 5, qp::make_value_updater(&exp_));
  obst_radius_ = p.property("obst_radius", 25, qp::make_value_updater(&obst_radius_));
  click_radius_ = p.property("click_radius", 25, qp::make_value_updater(&click_radius_));
  reincorn_ = p.property_text("reincorn", "", qp::make_value_updater(&reincorn_));
  set_items(p.property_text("items", "", qp::make_property_value_updater(this, &Bug::set_items)));
}

void Bug::set_items(const std::string& text) { split_list(items_, text); }

void Bug::load_animations() {
  load_animation_set("move", move_set_);
  load_animation_set("stand", stand_set_);
  load_animation_set("eat", eat_set_);
  load_animation_set("hit", hit_set_);
  // An empty set is how the other methods know that the bug does not change type, so a set left
  // from the former type must go.
  if (!reincorn_.empty())
    load_animation_set("reincorn", reincorn_set_);
  else
    reincorn_set_.clear();
}

std::string Bug::animation_folder() const {
  quern::loom::LoomPropertyHolder type_node(kTypeFolder + type_, "bugs");
  return type_node.property_text("folder", type_, nullptr);
}

std::vector<std::string> Bug::animation_kinds() const {
  std::vector<std::string> kinds{"move", "stand", "eat", "hit"};
  if (!reincorn_.empty()) kinds.push_back("reincorn");
  return kinds;
}

void Bug::load_animation_set(const std::string& kind, AnimationSet& set) {
  const std::string folder = animation_folder();
  const BugAnimationSelecter::Images& pictures = farm_->game()->bug_animation_cache(kind).images(type_, folder);
  set.resize(8);
  for (size_t d = 0; d < 8; ++d) {
    auto spot = std::make_shared<quern::loom::AnimationSpot>();
    spot->set_image(pictures[d]);
    center_spot_(*spot, motion_.position());
    quern::loom::LoomPropertyHolder anim(kTypeFolder + type_ + "/anims/" + kind, "bugs");
    spot->set_play_time(anim.property("play_time", 1.0f, nullptr));
    spot->set_loop(anim.property("loop", true, nullptr));
    if (anim.property("additive", false, nullptr)) spot->set_additive(true);
    spot->play();
    set[d] = spot;
  }
}

void Bug::center_spot_(quern::loom::AnimationSpot& spot, const math::Point2<float>& point) {
  const math::Dimensions2<int> frame = spot.frame_dimensions();
  // Half sizes are whole numbers: a frame 65 wide at x 100 starts at 100 - 32 = 68.
  spot.set_position(math::Vector2<float>(point.x - static_cast<float>(frame.width / 2),
                                         point.y - static_cast<float>(frame.height / 2)));
}

Bug::AnimationSet& Bug::current_animations() {
  // A hit comes before the change, so a bug that will change type shows its hit first.
  if (hit_) return hit_set_;
  if (life_ == 0.0f && !reincorn_set_.empty()) return reincorn_set_;
  if (motion_.path().empty()) return motion_.eating() ? eat_set_ : stand_set_;
  return move_set_;
}

quern::loom::AnimationSpot* Bug::current_spot() { return spot_of(current_animations(), motion_.direction()); }

void Bug::advance(float seconds) {
  // take_hit only leaves a request; the hit begins here, with the step, and holds the bug still
  // until its spot stops playing.
  if (hit_pending_) {
    hit_ = true;
    hit_pending_ = false;
  }
  if (!hit_ && life_ > 0.0f) motion_.update(seconds);
  quern::loom::AnimationSpot* spot = current_spot();
  if (spot) {
    spot->update(seconds);
    center_spot_(*spot, motion_.position());
  }
  // Without a spot the hit ends at once, so a missing picture set cannot hold the bug still for
  // good.
  if (hit_ && (!spot || !spot->is_playing())) hit_ = false;
  if (life_ <= 0.0f && !reincorn_set_.empty()) {
    quern::loom::AnimationSpot* change = spot_of(reincorn_set_, motion_.direction());
    if (!change || !change->is_playing()) reincarnate_();
  }
  // Fires once: the delay starts at 3 seconds and, once at or below zero, is not counted again.
  if (tutorial_delay_ > 0.0f) {
    tutorial_delay_ -= seconds;
    if (tutorial_delay_ <= 0.0f) show_tutorial();
  }
}

void Bug::reincarnate_() {
  quern::loom::play_sound("data/sounds/bug_changing", false, true);
  const int32_t earlier_exp = exp_;
  // The name is copied because set_type clears reincorn_ before it uses its argument.
  set_type(std::string(reincorn_));
  // set_type has overwritten exp_, so the former worth is added on top: 5 from the old type and 7
  // from the new make 12.
  exp_ += earlier_exp;
  load_animations();
}

void Bug::take_hit(float damage) {
  if (life_ == 0.0f) return;
  hit_pending_ = true;
  for (const auto& spot : hit_set_) {
    spot->stop();
    spot->play();
  }
  life_ -= damage;
  if (life_ <= 0.0f) {
    // Set to exactly zero, since take_hit and current_animations compare with zero: life 2 less
    // damage 5 would otherwise stay at -3.
    life_ = 0.0f;
    hit_ = false;
    quern::loom::AnimationSpot* change = spot_of(reincorn_set_, motion_.direction());
    // A bug whose change is still to play keeps its items back; with no change spot it drops them
    // here, at the hit that ends its life.
    if (!change || !change->is_playing()) farm_->drop_bug_items(items_, rounded_point(motion_.position()));
  }
  farm_->game()->game_events().bug_hit(this, damage);
}

bool Bug::is_finished() const {
  if (life_ > 0.0f) return false;
  if (reincorn_set_.empty()) return true;
  const int32_t d = motion_.direction();
  if (d < 0 || static_cast<size_t>(d) >= reincorn_set_.size()) return true;
  return !reincorn_set_[static_cast<size_t>(d)]->is_playing();
}

int Bug::draw_order() {
  quern::loom::AnimationSpot* spot = current_spot();
  const int height = spot ? spot->frame_dimensions().height : 0;
  // The lower edge of the frame: y 200 with a height of 64 gives 232.
  return static_cast<int>(motion_.position().y) + height / 2;
}

void Bug::draw(Loom::Graphics* graphics) {
  quern::loom::AnimationSpot* spot = current_spot();
  if (!spot) return;
  center_spot_(*spot, motion_.position());
  spot->set_mirrored(shown_mirrored(motion_.direction()));
  spot->draw(graphics);
}

void Bug::show_tutorial() {
  TutorialTrigger& tutorial = farm_->game()->tutorial_trigger();
  const std::string group = "farm_" + farm_->name();
  tutorial.add_topic(group, "bug");
  tutorial.set_topic_target(group, "bug", rounded_point(motion_.position()));
}

bool Bug::type_images_loaded(Farm* farm, const std::string& type) {
  return farm->game()->bug_animation_cache("stand").has_type(type);
}

void Bug::write(io::OStream& out) const {
  // read takes the fields in this same order. The type's own values are not stored, as load_type
  // fetches them again.
  out << kBugRecordVersion << type_ << life_;
  const math::Point2<float>& position = motion_.position();
  out << kBugRecordVersion << position.x << position.y << motion_.mark();
}

void Bug::read(io::IStream& in) {
  int32_t version = 0;
  int32_t motion_version = 0;
  float x = 0.0f;
  float y = 0.0f;
  int32_t mark = -1;
  in >> version >> type_ >> life_ >> motion_version >> x >> y >> mark;
  saved::time(life_, "bug life");
  saved::coordinate(x, "bug position");
  saved::coordinate(y, "bug position");
  motion_.set_position(math::Point2<float>(x, y));
  // The saved id names a mark of the grid before the load, which is rebuilt since: releasing
  // it would free another object's cells. The bug marks again on its first step.
  motion_.set_mark(-1);
  motion_.set_needs_placement(true);
  // load_type and not set_type, which would replace the saved life with the full one.
  load_type();
  load_animations();
}

}  // namespace quern::fern_hollow
