#pragma once
// One image, drawn at the spot's corner or centred in it, tinted, mirrored or scaled about its
// centre.
#include <memory>

#include "framework/media/color.h"
#include "src/quern/loom/gui/spot.h"

namespace Loom {
class Image;
}

namespace quern::loom {

class ImageSpot : public BasicSpot {
 public:
  ImageSpot();
  ~ImageSpot() override;

  void set_image(std::shared_ptr<Loom::Image> image);
  std::shared_ptr<Loom::Image> image() const;
  // 0 x 0 without an image.
  math::Dimensions2<int> image_dimensions() const;
  // White draws untinted.
  void set_color(const Loom::Color& color);
  const Loom::Color& color() const;
  void set_scale(float scale);
  float scale() const;
  void set_centered(bool centered);
  void set_mirrored(bool mirrored);
  bool is_mirrored() const;
  // Only reported: drawing always starts at the image's top-left corner.
  void set_source_rect(const Loom::Rect& rect);
  void reset_source_rect();
  // The explicit rectangle, else the whole image.
  Loom::Rect source_rect() const;

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quern::loom
