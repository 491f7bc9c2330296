/*
 * Keeps a farm obstacle's rectangle, sort offset and optional picture, and saves and restores
 * them. The picture is not saved, only its name: the naming constructor, set_image() and read()
 * each look it up again, so name and picture stay in step.
 */
#include "game/farm/saved_values.h"
#include "game/farm/obstacle.h"

#include "framework/media/graphics.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/skin.h"

namespace quern::fern_hollow {

namespace obstacle_detail {

// Written at the head of each record. read() takes it in but does not branch on it, as there is a
// single layout.
constexpr int32_t kObstacleRecordVersion = 0;
constexpr char kPictureFolder[] = "root/obstacles/";

}  // namespace obstacle_detail

Obstacle::Obstacle() = default;

Obstacle::Obstacle(const math::Point2<int>& position, const math::Dimensions2<int>& dimensions,
                   const std::string& name, const math::Vector2<int>& image_offset)
    : position_(position), dimensions_(dimensions), name_(name), image_offset_(image_offset) {
  load_image_();
}

void Obstacle::set_image(const std::string& name) {
  name_ = name;
  load_image_();
}

void Obstacle::load_image_() {
  // A ridge's bed and the walk-grid blocks have no picture to look for.
  if (name_.empty()) {
    image_.reset();
    return;
  }
  image_ = loom::skin().find_image(obstacle_detail::kPictureFolder + name_);
}

// The picture offset is left out of the comparison as well.
bool Obstacle::equals(const Obstacle& other) const {
  return position_ == other.position_ && dimensions_ == other.dimensions_ && draw_offset_ == other.draw_offset_;
}

void Obstacle::draw(Loom::Graphics* graphics) {
  if (!image_) return;
  // The offset shifts the picture alone, not the rectangle: position (100, 50) with offset (-10,
  // -20) draws at (90, 30).
  graphics->DrawImage(image_, position_.x + image_offset_.x, position_.y + image_offset_.y);
}

void Obstacle::write(io::OStream& out) const {
  // The order here must match the order in read(), because the fields carry no tags.
  out << obstacle_detail::kObstacleRecordVersion << position_.x << position_.y << dimensions_.width << dimensions_.height
      << draw_offset_ << name_ << image_offset_.x << image_offset_.y;
}

void Obstacle::read(io::IStream& in) {
  int32_t version = 0;
  in >> version >> position_.x >> position_.y >> dimensions_.width >> dimensions_.height >> draw_offset_ >> name_ >>
      image_offset_.x >> image_offset_.y;
  // The checks start once the whole record has been taken from the stream, and come before the
  // picture is looked up.
  saved::coordinate(position_.x, "obstacle position");
  saved::coordinate(position_.y, "obstacle position");
  saved::extent(dimensions_.width, "obstacle size");
  saved::extent(dimensions_.height, "obstacle size");
  // A sort key, not a place: ridges sort far behind everything.
  saved::amount(draw_offset_, "obstacle drawing order");
  saved::coordinate(image_offset_.x, "obstacle picture offset");
  saved::coordinate(image_offset_.y, "obstacle picture offset");
  load_image_();
}

bool equal_points(const math::Point2<int>& a, const math::Point2<int>& b) { return a.x == b.x && a.y == b.y; }

}  // namespace quern::fern_hollow
