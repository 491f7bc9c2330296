/*
 * Keeps a garden bed's rectangle, its obstacle and the walk grid in step, and saves and restores
 * the bed. attach() stores the grid and binds the properties whose updaters call move_() and
 * resize_(). Those two release the obstacle's old rectangle, change the obstacle and occupy the
 * new one. write() and read() share one field order, and neither touches the grid.
 */
#include "game/farm/saved_values.h"
#include "game/farm/ridge.h"

#include <boost/function.hpp>

#include "game/farm/obstacle.h"
#include "game/farm/vegetation.h"
#include "game/farm/ridge_rectangle_holder.h"
#include "game/farm/way_map.h"
#include "q/io/istream.h"
#include "q/io/object.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"
#include "q/math/vector2.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::fern_hollow {

namespace ridge_detail {

constexpr int32_t kRidgeRecordVersion = 0;
constexpr char kVegetationClass[] = "class quern::fern_hollow::Vegetation";

}  // namespace ridge_detail

Ridge::Ridge() = default;

Ridge::Ridge(const math::Point2<int>& position, const math::Dimensions2<int>& dimensions,
             const boost::shared_ptr<Obstacle>& obstacle, const std::string& name)
    : position_(position), dimensions_(dimensions), obstacle_(obstacle), name_(name) {}

Ridge::~Ridge() = default;

// farm_ and way_map_ are set before the properties are bound, because binding applies a value at
// once and can already run move_() and resize_(), which need the grid.
void Ridge::attach(Farm* farm, WayMap& way_map, const std::string& location) {
  farm_ = farm;
  way_map_ = &way_map;
  // The old holder goes first; plain assignment would build the new one under the same name while
  // the old still existed.
  rectangle_holder_.reset();
  rectangle_holder_ = std::make_unique<RidgeRectangleHolder>(name_, &position_, &dimensions_, location);

  using properties::make_property_value_updater;
  rectangle_holder_->property(
      "position", position_,
      make_property_value_updater<const math::Point2<int>&>(
          boost::function<void(const math::Point2<int>&)>([this](const math::Point2<int>& p) { move_(p); })));
  rectangle_holder_->property(
      "dimensions", dimensions_,
      make_property_value_updater<const math::Dimensions2<int>&>(boost::function<void(const math::Dimensions2<int>&)>(
          [this](const math::Dimensions2<int>& d) { resize_(d); })));
  rectangle_holder_->property_text(
      "image", obstacle_ ? obstacle_->name() : std::string(),
      make_property_value_updater<const std::string&>(boost::function<void(const std::string&)>(
          [this](const std::string& name) {
            if (obstacle_) obstacle_->set_image(name);
          })));
  rectangle_holder_->property(
      "image_offset", math::Vector2<int>(0, 0),
      make_property_value_updater<const math::Vector2<int>&>(
          boost::function<void(const math::Vector2<int>&)>([this](const math::Vector2<int>& offset) {
            if (obstacle_) obstacle_->set_image_offset(offset);
          })));
}

// Takes the rectangle from the obstacle, not from position_ and dimensions_, so it frees the old
// cells even after move_() or resize_() has changed those.
void Ridge::release_obstacle_rect_() {
  if (!installed_ || !way_map_ || !obstacle_) return;
  way_map_->release_rect(obstacle_->position().x, obstacle_->position().y, obstacle_->dimensions().width,
                         obstacle_->dimensions().height);
}

void Ridge::occupy_obstacle_rect_() {
  if (!installed_ || !way_map_ || !obstacle_) return;
  way_map_->occupy_rect(obstacle_->position().x, obstacle_->position().y, obstacle_->dimensions().width,
                        obstacle_->dimensions().height);
}

// Turns a top-left corner into the stored centre: with a size of 80 by 50, (100, 200) gives (140,
// 225).
void Ridge::move_(const math::Point2<int>& top_left) {
  position_ = {top_left.x + dimensions_.width / 2, top_left.y + dimensions_.height / 2};
  if (!obstacle_) return;
  // Must run before set_position(): afterwards the obstacle would report the new place and the old
  // cells would stay occupied.
  release_obstacle_rect_();
  obstacle_->set_position(top_left);
  occupy_obstacle_rect_();
}

void Ridge::resize_(const math::Dimensions2<int>& dimensions) {
  // Needs the old size, so it comes before dimensions_ changes. Growing 80 by 50 at centre (140,
  // 225) to 100 by 60 keeps the corner (100, 200) and moves the centre to (150, 230).
  const math::Point2<int> top_left(position_.x - dimensions_.width / 2, position_.y - dimensions_.height / 2);
  dimensions_ = dimensions;
  position_ = {top_left.x + dimensions.width / 2, top_left.y + dimensions.height / 2};
  if (!obstacle_) return;
  release_obstacle_rect_();
  obstacle_->set_dimensions(dimensions);
  occupy_obstacle_rect_();
}

void Ridge::remove_vegetation() {
  // The plant is shared, so others may still hold it; the mark reaches them, while reset() only
  // empties this ridge.
  if (vegetation_) vegetation_->mark_removed();
  vegetation_.reset();
}

void Ridge::write(io::OStream& out) const {
  const uint8_t installed = installed_ ? 1 : 0;
  out << ridge_detail::kRidgeRecordVersion << position_.x << position_.y << dimensions_.width << dimensions_.height
      << installed << name_;
  if (vegetation_) {
    io::write_shared_ptr(out, vegetation_);
  } else {
    // A null object record and a null count block.
    out.write_object(static_cast<const io::Object*>(nullptr), ridge_detail::kVegetationClass, false);
    out.write_block(nullptr, 4, io::kCountBlockType, false);
  }
  // No flag says whether there is an obstacle: a default one is written in its place, since read()
  // always reads one. A ridge saved without an obstacle comes back with one.
  if (obstacle_)
    obstacle_->write(out);
  else
    Obstacle().write(out);
}

void Ridge::read(io::IStream& in) {
  int32_t version = 0;
  uint8_t installed = 0;
  in >> version >> position_.x >> position_.y >> dimensions_.width >> dimensions_.height >> installed >> name_;
  installed_ = installed != 0;
  // Called for the throw alone; the returned value is the one already stored.
  saved::coordinate(position_.x, "ridge position");
  saved::coordinate(position_.y, "ridge position");
  saved::extent(dimensions_.width, "ridge size");
  saved::extent(dimensions_.height, "ridge size");
  // The farm links the plant back to its ridge.
  vegetation_.reset();
  io::read_shared_ptr(in, vegetation_);
  obstacle_ = boost::shared_ptr<Obstacle>(new Obstacle());
  obstacle_->read(in);
}

}  // namespace quern::fern_hollow
