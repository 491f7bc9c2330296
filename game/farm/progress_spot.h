#pragma once
// A progress bar inside a control: the part reached in one colour, a previewed gain after it in
// another, and a glass picture over both. Its rectangle and colours are editable properties.
#include <memory>
#include <string>

#include "framework/media/color.h"
#include "src/quern/loom/gui/spot.h"

namespace Loom {
class Graphics;
class Image;
}  // namespace Loom

namespace quern::loom {
class Control;
class PropertySpotHolder;
}  // namespace quern::loom

namespace quern::fern_hollow {

class ProgressSpot : public quern::loom::BasicSpot {
 public:
  // The pictures come from the game's "common" group; the spot takes the bar picture's size.
  ProgressSpot(quern::loom::Control* owner, const std::string& key);
  ~ProgressSpot() override;

  // Both are fractions of the bar, 0 to 1.
  void set_value(float value) { value_ = value; }
  void set_preview(float preview) { preview_ = preview; }
  void reset_preview() { preview_ = value_; }
  float value() const { return value_; }
  float preview() const { return preview_; }
  void set_progress_image(std::shared_ptr<Loom::Image> image) { progress_ = std::move(image); }

  const Loom::Color& progress_color() const { return progress_color_; }
  const Loom::Color& next_color() const { return next_color_; }

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  float value_ = 0;
  float preview_ = 0;
  std::shared_ptr<Loom::Image> glass_;
  std::shared_ptr<Loom::Image> progress_;
  Loom::Color progress_color_;
  Loom::Color next_color_;
  std::unique_ptr<quern::loom::PropertySpotHolder> rectangle_;
};

// The bar picture at (left, top) in g's coordinates: its first `value` share tinted by
// `value_color`, then the share from `value` up to `preview` tinted by `preview_color`; nothing
// of the second when the preview lies below the value.
void draw_progress_bar(Loom::Graphics* g, Loom::Image* bar, int left, int top, float value, float preview,
                       const Loom::Color& value_color, const Loom::Color& preview_color);

}  // namespace quern::fern_hollow
