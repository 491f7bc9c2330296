#pragma once
// The fill picture of one storage unit: the container, then its content revealed from the bottom
// up through an alpha mask. The content slides down as the fill drops, so an emptying unit shows
// its content sinking below the mask's opening.
#include <memory>

#include "framework/media/memory_image.h"
#include "q/math/dimensions2.h"
#include "q/math/point2.h"

namespace Loom {
class Graphics;
class Image;
}  // namespace Loom

namespace quern::fern_hollow {

class ChangeCapacityObject {
 public:
  // Content and mask are copied; the fill starts at 0 at (0, 0).
  ChangeCapacityObject(const std::shared_ptr<Loom::Image>& container, const std::shared_ptr<Loom::Image>& content,
                       const std::shared_ptr<Loom::Image>& mask, int progress_height);
  ChangeCapacityObject(const ChangeCapacityObject&) = delete;
  ChangeCapacityObject& operator=(const ChangeCapacityObject&) = delete;

  void set_position(int x, int y) { position_ = math::Point2<int>(x, y); }
  const math::Point2<int>& position() const { return position_; }
  // The mask's size.
  const math::Dimensions2<int>& size() const { return size_; }
  float fill() const { return fill_; }
  int progress_height() const { return progress_height_; }
  // Limited to 0..1; an unchanged value rebuilds nothing.
  void set_fill(float fraction);
  // The content up to the fill, masked: the content's size.
  Loom::MemoryImage& filled() { return *filled_; }

  void draw(Loom::Graphics* g);

 private:
  void rebuild_();

  std::shared_ptr<Loom::Image> container_;
  Loom::MemoryImage content_;
  Loom::MemoryImage mask_;
  int progress_height_ = 0;
  float fill_ = 0.0f;
  math::Point2<int> position_{0, 0};
  math::Dimensions2<int> size_{0, 0};
  std::unique_ptr<Loom::MemoryImage> filled_;
};

}  // namespace quern::fern_hollow
