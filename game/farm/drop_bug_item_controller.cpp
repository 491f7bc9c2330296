/*
 * Moves a dropped item along a two-point path and passes every new position on to the item, so the
 * picture follows without knowing about the fall. The constructor sets the path going, update
 * speeds it up and finishes the controller at its end. A stream carries the points and the item
 * but not the path, so a read controller goes straight to its landed state.
 */
#include "game/farm/saved_values.h"
#include "game/farm/drop_bug_item_controller.h"

#include <cstdint>

#include "game/farm/quest_item.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"

namespace quern::fern_hollow {

namespace drop_bug_item_detail {
constexpr float kStartSpeed = 500;
constexpr float kSpeedGain = 100;

// The cast cuts off the fraction, so adding a half rounds coordinates from zero up to the nearest
// pixel: 12.4 gives 12 and 12.5 gives 13.
int rounded_coordinate(float v) { return static_cast<int>(v + 0.5f); }
}  // namespace drop_bug_item_detail

// The motion keeps a pointer to the path beside it, so the path has to be declared before it and
// stay in place as long as it.
DropBugItemController::DropBugItemController() : motion_(&path_) {}

DropBugItemController::DropBugItemController(const math::Point2<int>& start, const math::Point2<int>& target,
                                             const boost::shared_ptr<QuestItem>& item)
    : position_(start), target_(target), item_(item), motion_(&path_) {
  path_.add_point(start);
  path_.add_point(target);
  motion_.set_speed(drop_bug_item_detail::kStartSpeed);
  motion_.start(false);
  hand_position_to_item_();
}

DropBugItemController::~DropBugItemController() = default;

void DropBugItemController::write(io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
  Controller::write(stream);
  // Both 32-bit coordinates of a point go out as one 64-bit value.
  stream.write_int64(&position_);
  stream.write_int64(&target_);
  // As the game's inventory holds it, so both records share the one item.
  io::write_shared_ptr(stream, InventoryItemPtr(item_));
}

void DropBugItemController::read(io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  Controller::read(stream);
  stream.read_int64(&position_);
  stream.read_int64(&target_);
  for (const int32_t value : {position_.x, position_.y, target_.x, target_.y})
    saved::coordinate(value, "dropped item position");
  InventoryItemPtr item;
  io::read_shared_ptr(stream, item);
  item_ = boost::dynamic_pointer_cast<QuestItem>(item);
  // Another kind of item where the quest item belongs means a damaged record.
  if (item && !item_) stream.add_state(io::Stream::fail);
  // The saved position is read to keep the stream in step and then replaced by the target. Being
  // finished, the controller leaves its list at the next update.
  position_ = target_;
  hand_position_to_item_();
  finish();
}

void DropBugItemController::update(float seconds) {
  using drop_bug_item_detail::rounded_coordinate;
  if (is_finished()) return;
  motion_.set_speed(motion_.speed() + drop_bug_item_detail::kSpeedGain * seconds);
  motion_.update(seconds);
  const math::Point2<float> at = motion_.position();
  position_ = math::Point2<int>(rounded_coordinate(at.x), rounded_coordinate(at.y));
  hand_position_to_item_();
  if (motion_.finished()) finish();
}

void DropBugItemController::hand_position_to_item_() {
  if (item_) item_->set_position(position_.x, position_.y);
}

}  // namespace quern::fern_hollow
