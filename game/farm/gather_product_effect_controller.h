#pragma once
// The flight of a gathered product from its node into the product storage's last installed
// box, along a curve that bulges upward and speeds up on the way.
#include <memory>

#include <boost/shared_ptr.hpp>

#include "game/farm/controller.h"
#include "game/farm/interpolator_manager.h"
#include "q/math/point2.h"

namespace Loom {
class Image;
}

namespace quern::fern_hollow {

class Farm;
class Product;

class GatherProductEffectController : public Controller {
 public:
  // For the stream factory.
  GatherProductEffectController();
  // From start to end (the middle of the box being filled), showing the picture; without one
  // the flight ends at its first update. The shape and pace come from
  // "root/common/gether_product_effect" on the common manager.
  GatherProductEffectController(const math::Point2<int>& start, const math::Point2<int>& end,
                                const std::shared_ptr<Loom::Image>& picture);
  // Into the middle of the farm's last installed box, showing the product kind's picture; the
  // box shows the new fill when the product arrives. With no box installed there is nowhere to
  // fly: the flight is over at once.
  GatherProductEffectController(const math::Point2<int>& start, const boost::shared_ptr<Product>& product,
                                Farm* farm);
  ~GatherProductEffectController() override;

  // Version 0 and the base record; a read flight is over (its product is already stored).
  void write(io::OStream& stream) const override;
  void read(io::IStream& stream) override;
  void update(float seconds) override;
  // The picture centred on the curve's point.
  void draw(Loom::Graphics* g) override;

  const math::Point2<int>& start() const { return start_; }
  const math::Point2<int>& end() const { return end_; }
  float speed() const { return speed_; }
  float accel() const { return accel_; }
  float min_alpha() const { return min_alpha_; }
  float min_scale() const { return min_scale_; }
  InterpolatorManager& curve() { return curve_; }

 private:
  math::Point2<int> start_;
  math::Point2<int> end_;
  std::shared_ptr<Loom::Image> picture_;
  float speed_ = 0;
  float accel_ = 0;
  float min_alpha_ = 0;
  float min_scale_ = 0;
  InterpolatorManager curve_;
  boost::shared_ptr<Product> product_;
  // Not owned; null for a flight without a storage to refresh.
  Farm* farm_ = nullptr;
};

}  // namespace quern::fern_hollow
