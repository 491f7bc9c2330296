#include "game/farm/gather_product_effect_controller.h"

#include <cstdint>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/log.h"
#include "src/quern/loom/loom_property_holder.h"

namespace quern::fern_hollow {

namespace gather_product_effect_detail {
int rounded_coordinate(float v) { return static_cast<int>(v + 0.5f); }
}  // namespace gather_product_effect_detail

GatherProductEffectController::GatherProductEffectController() = default;

GatherProductEffectController::GatherProductEffectController(const math::Point2<int>& start,
                                                             const math::Point2<int>& end,
                                                             const std::shared_ptr<Loom::Image>& picture)
    : start_(start), end_(end), picture_(picture) {
  using Vector2f = InterpolatorManager::Vector2f;
  curve_.set_start(Vector2f(static_cast<float>(start.x), static_cast<float>(start.y)));
  curve_.set_end(Vector2f(static_cast<float>(end.x), static_cast<float>(end.y)));
  {
    loom::LoomPropertyHolder data("root/common/gether_product_effect", true);
    curve_.set_curve(data.property("curve", 85.0f, nullptr));
    curve_.set_duration(data.property("time", 0.75f, nullptr));
    curve_.set_bias(data.property("bias", 0.0f, nullptr));
    curve_.set_tension(data.property("tens", 0.0f, nullptr));
    curve_.set_continuity(data.property("cont", 0.0f, nullptr));
    accel_ = data.property("accel", 0.298f, nullptr);
    speed_ = data.property("start_speed", 0.1f, nullptr);
    min_alpha_ = data.property("min_alpha", 0.0f, nullptr);
    min_scale_ = data.property("min_scale", 0.0f, nullptr);
  }
  curve_.build();
}

GatherProductEffectController::~GatherProductEffectController() = default;

void GatherProductEffectController::write(io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
  Controller::write(stream);
}

void GatherProductEffectController::read(io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  Controller::read(stream);
  finish();
}

void GatherProductEffectController::update(float seconds) {
  log_info.record() << seconds << std::endl;
  if (is_finished()) return;
  if (!picture_) {
    finish();
    return;
  }
  speed_ += accel_ * seconds;
  curve_.advance(speed_ * seconds);
  // Still to come with the farm's product storage: its refresh of the fill at the arrival.
  if (curve_.finished()) finish();
}

void GatherProductEffectController::draw(Loom::Graphics* g) {
  using gather_product_effect_detail::rounded_coordinate;
  if (!picture_) return;
  const InterpolatorManager::Vector2f p = curve_.position();
  g->DrawImage(picture_, rounded_coordinate(p.x) - picture_->GetWidth() / 2,
               rounded_coordinate(p.y) - picture_->GetHeight() / 2);
}

}  // namespace quern::fern_hollow
