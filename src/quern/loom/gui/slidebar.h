#pragma once
// A slider from 0 to 1 skinned from a skin path, reporting its value in percent.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "framework/shell/slider.h"

namespace Loom {
class Image;
class WidgetContainer;
}  // namespace Loom

namespace quern::loom {

namespace impl {

// The listener shared by every slide bar: finds the bar by the widget id.
class Listener : public Loom::SliderListener {
 public:
  void OnSliderValue(int id, double value) override;
};

}  // namespace impl

class Slidebar : public Loom::Slider {
 public:
  // The thumb image at path + "/thumb" is required; the track at path + "/track" is not.
  Slidebar(Loom::WidgetContainer* parent, const std::string& skin_path);
  Slidebar(Loom::WidgetContainer* parent, const std::shared_ptr<Loom::Image>& track,
           const std::shared_ptr<Loom::Image>& thumb);
  ~Slidebar() override;

  void Draw(Loom::Graphics* g) override;

  // The function gets the value × 100, truncated.
  void set_on_value(std::function<void(int)> on_value);
  // Clamped to 0 .. 1.
  void set_value(float value) { SetValue(value); }
  void set_percent(int percent) { SetValue(percent / 100.0); }
  int percent() const { return static_cast<int>(mValue * 100); }

 private:
  friend class impl::Listener;
  struct Record;
  using Images = std::pair<std::shared_ptr<Loom::Image>, std::shared_ptr<Loom::Image>>;

  // Track and thumb of the path; the thumb is read first.
  static Images skin_images_(const std::string& skin_path);
  Slidebar(Loom::WidgetContainer* parent, const std::string& skin_path, const Images& images);

  std::unique_ptr<Record> record_;
};

}  // namespace quern::loom
