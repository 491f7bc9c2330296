#pragma once
// A point moving along a three-key cubic curve from `start` to `end` whose middle is lifted
// `curve` pixels above the midpoint (screen y grows downward), over `duration` seconds of its
// own clock.
#include <memory>

#include "animation/cubic_interpolator.h"
#include "q/math/vector2.h"

namespace Loom {
class Graphics;
}

namespace quern::fern_hollow {

class InterpolatorManager {
 public:
  using Vector2f = math::Vector2<float>;
  using Interpolator = g::CubicInterpolator<Vector2f>;

  InterpolatorManager();

  void set_start(const Vector2f& start) { start_ = start; }
  void set_end(const Vector2f& end) { end_ = end; }
  void set_curve(float curve) { curve_ = curve; }
  void set_duration(float duration) { duration_ = duration; }
  void set_bias(float bias);
  void set_tension(float tension);
  void set_continuity(float continuity);

  // Replaces the keys with start at 0, the lifted midpoint at half the duration and end at the
  // duration.
  void build();
  // The clock stops at the duration.
  void advance(float seconds);
  bool finished() const { return time_ == duration_; }
  Vector2f position() const { return position_at(time_); }
  Vector2f position_at(float time) const;
  float duration() const { return duration_; }
  float time() const { return time_; }
  // 1 for a curve of no duration.
  float progress() const;

  // A developer aid: the curve as white lines in steps of 0.01 of curve time.
  void draw_path(Loom::Graphics* g) const;

  const Vector2f& start() const { return start_; }
  const Vector2f& end() const { return end_; }
  float curve() const { return curve_; }
  Interpolator& interpolator() const { return *interpolator_; }

 private:
  std::shared_ptr<Interpolator> interpolator_;
  Vector2f start_{200, 200};
  Vector2f end_{800, 600};
  float time_ = 0;
  float duration_ = 10;
  float curve_ = 30;
};

}  // namespace quern::fern_hollow
