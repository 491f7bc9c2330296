#pragma once
// The straight fall of a product to the ground: 500 pixels per second at first, 100 more every
// second. It draws nothing itself; the flying product reads its position.
#include "game/farm/controller.h"
#include "q/math/point2.h"
#include "src/quern/loom/positions_path.h"

namespace quern::fern_hollow {

class DropProductController : public Controller {
 public:
  // For the stream factory: zero points, an empty path.
  DropProductController();
  DropProductController(const math::Point2<int>& start, const math::Point2<int>& target);
  ~DropProductController() override;

  // Version 0, the base record, the target. A read fall has landed.
  void write(io::OStream& stream) const override;
  void read(io::IStream& stream) override;
  void update(float seconds) override;

  const math::Point2<float>& position() const { return position_; }
  const math::Point2<int>& target() const { return target_; }
  float speed() const { return motion_.speed(); }

 private:
  math::Point2<float> position_;
  math::Point2<int> target_;
  loom::PositionsPath path_;
  loom::PositionsPathMotion motion_;
};

}  // namespace quern::fern_hollow
