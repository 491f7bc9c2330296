#pragma once
// A picture standing on the farm with a rectangle: a named obstacle of the location, the bed of
// a ridge, or the ridge being placed in the shop. It never touches the walk grid: its owner
// occupies and releases the rectangle.
#include <cstdint>
#include <memory>
#include <string>

#include "game/farm/visual_object.h"
#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "q/math/vector2.h"

namespace Loom {
class Image;
}
namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

namespace quern::fern_hollow {

class Obstacle : public VisualObject {
 public:
  // Empty, for reading a saved one.
  Obstacle();
  // Draw offset 0; the picture of the name is looked up at once.
  Obstacle(const math::Point2<int>& position, const math::Dimensions2<int>& dimensions, const std::string& name,
           const math::Vector2<int>& image_offset);

  const math::Point2<int>& position() const { return position_; }
  const math::Dimensions2<int>& dimensions() const { return dimensions_; }
  const std::string& name() const { return name_; }
  const math::Vector2<int>& image_offset() const { return image_offset_; }
  int32_t draw_offset() const { return draw_offset_; }
  // Empty when the skin has no picture of the name.
  const std::shared_ptr<Loom::Image>& image() const { return image_; }

  void set_position(const math::Point2<int>& position) { position_ = position; }
  void set_dimensions(const math::Dimensions2<int>& dimensions) { dimensions_ = dimensions; }
  void set_image_offset(const math::Vector2<int>& offset) { image_offset_ = offset; }
  void set_draw_offset(int32_t offset) { draw_offset_ = offset; }
  // Takes the name and its picture.
  void set_image(const std::string& name);

  // Same rectangle and draw offset; names and pictures are not compared.
  bool equals(const Obstacle& other) const;

  int draw_order() override { return position_.y + draw_offset_; }
  void draw(Loom::Graphics* graphics) override;

  void write(io::OStream& out) const;
  // The picture of the name read is looked up afterwards.
  void read(io::IStream& in);

 private:
  void load_image_();

  math::Point2<int> position_;
  math::Dimensions2<int> dimensions_;
  int32_t draw_offset_ = 0;
  std::string name_;
  math::Vector2<int> image_offset_;
  std::shared_ptr<Loom::Image> image_;
};

bool equal_points(const math::Point2<int>& a, const math::Point2<int>& b);

}  // namespace quern::fern_hollow
