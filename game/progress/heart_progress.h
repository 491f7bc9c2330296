#pragma once
// An amount shown as a row of hearts: each full heart stands for an equal share of the full
// scale, the last one is shrunk in proportion to what is left. Its look (how many hearts make
// the full row, the offset and the picture) lives in a set of the language properties.
#include <cstdint>
#include <memory>
#include <string>

#include "q/math/point2.h"
#include "src/quern/loom/loom_property_holder.h"

namespace Loom {
class Graphics;
class Image;
}  // namespace Loom

namespace quern::fern_hollow {

class HeartProgress {
 public:
  explicit HeartProgress(const std::string& holder_name);
  HeartProgress(const HeartProgress&) = delete;
  HeartProgress& operator=(const HeartProgress&) = delete;

  void set_max_value(float value) { max_value_ = value; }
  void set_value(float value) { value_ = value; }
  void set_position(int x, int y) {
    x_ = x;
    y_ = y;
  }
  // Kept within 0..1.
  void set_fade(float fade);

  float max_value() const { return max_value_; }
  float value() const { return value_; }
  int32_t max_hearts() const { return max_hearts_; }
  float fade() const { return fade_; }
  const quern::math::Point2<int>& center_offset() const { return center_offset_; }
  const std::shared_ptr<Loom::Image>& image() const { return image_; }

  // The value one full heart stands for.
  float unit() const;
  void draw(Loom::Graphics* g) const;

 private:
  void set_image_(const std::string& name);

  float max_value_ = 0.0f;
  float value_ = 0.0f;
  int32_t max_hearts_ = 0;
  float fade_ = 1.0f;
  int32_t x_ = 0;
  int32_t y_ = 0;
  quern::math::Point2<int> center_offset_{0, 0};
  std::shared_ptr<Loom::Image> image_;
  // Last, so its updaters go before the members they write.
  quern::loom::LoomPropertyHolder holder_;
};

}  // namespace quern::fern_hollow
