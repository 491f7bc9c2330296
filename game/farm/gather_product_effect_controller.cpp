/*
 * Flies a gathered product's picture along a curve from its start to the last storage box, then
 * refreshes the storage's fill display. The constructor settles the end point, picture and curve
 * settings once; update() then speeds up and advances the curve, and draw() shows the picture
 * wherever the curve stands. A flight with no picture or no box to reach is finished early.
 * Flights are not resumed after loading: a read one is finished at once.
 */
#include "game/farm/gather_product_effect_controller.h"

#include <cstdint>
#include <exception>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/farm/farm.h"
#include "game/farm/product.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/log.h"
#include "src/quern/loom/loom_property_holder.h"

namespace quern::fern_hollow {

namespace gather_product_effect_detail {
// Adds a half and truncates, so for coordinates from zero up 12.4 gives 12 and 12.6 gives 13.
int rounded_coordinate(float v) { return static_cast<int>(v + 0.5f); }

// A line every frame of a flight would bury the rest of the log: it is more detail than any
// other record, so the rules can let everything else through and leave it out.
constexpr int kEveryFrameDetail = 6;

// The middle of the last installed box; the start itself when there is none.
math::Point2<int> box_middle(Farm* farm, const math::Point2<int>& start) {
  // Both bounds of last_box() are checked before it is used as an index. Halves are cut: a box at
  // x = 100 that is 45 wide has its middle at 122.
  ProductStorage& storage = farm->product_storage();
  if (storage.picture_count() == 0 || storage.last_box() < 0 || storage.last_box() >= storage.picture_count())
    return start;
  const math::Point2<int>& position = storage.box_position(storage.last_box());
  const math::Dimensions2<int>& size = storage.picture(storage.last_box()).size();
  return math::Point2<int>(position.x + size.width / 2, position.y + size.height / 2);
}

// Turns a missing product and a failed picture lookup into the same null, which update() and
// draw() both test for.
std::shared_ptr<Loom::Image> product_picture(const boost::shared_ptr<Product>& product) {
  if (!product) return nullptr;
  try {
    return product->image(product->name());
  } catch (const std::exception&) {
    // A kind without a picture flies unseen, which ends the flight at its first update.
    return nullptr;
  }
}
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
    // The settings come from a property set, with the given numbers as defaults. They must all be
    // in the curve before build() is called below.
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

// The farm is used while the end point is worked out, so it must not be null. Without any box the
// flight is finished here, before its first update.
GatherProductEffectController::GatherProductEffectController(const math::Point2<int>& start,
                                                             const boost::shared_ptr<Product>& product, Farm* farm)
    : GatherProductEffectController(start, gather_product_effect_detail::box_middle(farm, start),
                                    gather_product_effect_detail::product_picture(product)) {
  product_ = product;
  farm_ = farm;
  if (farm->product_storage().picture_count() == 0) finish();
}

GatherProductEffectController::~GatherProductEffectController() = default;

// Stores only the version and the base part; the curve, picture and product are left out.
void GatherProductEffectController::write(io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
  Controller::write(stream);
}

void GatherProductEffectController::read(io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  Controller::read(stream);
  // The record brings back no picture or path, so there is nothing left to fly.
  finish();
}

void GatherProductEffectController::update(float seconds) {
  log_info.record(gather_product_effect_detail::kEveryFrameDetail) << seconds << std::endl;
  if (is_finished()) return;
  if (!picture_) {
    finish();
    return;
  }
  // The speed grows before it is used. From 0.1 with an acceleration of 0.298, a 0.5 s frame
  // raises it to 0.249 and advances the curve by 0.1245.
  speed_ += accel_ * seconds;
  curve_.advance(speed_ * seconds);
  if (!curve_.finished()) return;
  // Happens only when the curve has been flown to its end; a flight ended for want of a picture
  // skips it.
  if (farm_) farm_->product_storage().refresh_fill();
  finish();
}

void GatherProductEffectController::draw(Loom::Graphics* g) {
  using gather_product_effect_detail::rounded_coordinate;
  if (!picture_) return;
  const InterpolatorManager::Vector2f p = curve_.position();
  // Centres the picture on the curve point: at x = 100.4 a picture 41 wide is drawn from 100 - 20
  // = 80.
  g->DrawImage(picture_, rounded_coordinate(p.x) - picture_->GetWidth() / 2,
               rounded_coordinate(p.y) - picture_->GetHeight() / 2);
}

}  // namespace quern::fern_hollow
