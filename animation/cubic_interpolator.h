#pragma once
// A Kochanek-Bartels spline through 2D keys, for motion paths on screen. Its owner fills the
// keys and clears `prepared` after each change; the tangents are worked out at the next
// evaluation.
#include <cstdint>
#include <vector>

#include "q/io/object.h"
#include "q/math/vector2.h"

namespace quern::g {

template <class T>
class CubicInterpolator;

template <>
class CubicInterpolator<math::Vector2<float>> : public io::Object {
 public:
  using Vector2f = math::Vector2<float>;

  struct Key {
    Vector2f value;
    float time = 0;
    // The tangent leaving this key and the one arriving at it.
    Vector2f out_tangent;
    Vector2f in_tangent;

    void write(io::OStream& stream) const;
    void read(io::IStream& stream);
  };

  static constexpr uint32_t version = 1;

  CubicInterpolator() = default;
  CubicInterpolator(const CubicInterpolator&) = default;
  CubicInterpolator& operator=(const CubicInterpolator&) = default;

  void write(io::OStream& stream) const override;
  void read(io::IStream& stream) override;

  // The first key's value before the first key, the last key's after the last, the cubic
  // Hermite curve between (tangents not scaled by the key spacing). A spline without keys
  // answers (0, 0).
  Vector2f value_at(float time);

  std::vector<Key>& keys() { return keys_; }
  const std::vector<Key>& keys() const { return keys_; }

  float bias() const { return bias_; }
  void set_bias(float bias) { bias_ = bias; }
  float tension() const { return tension_; }
  void set_tension(float tension) { tension_ = tension; }
  float continuity() const { return continuity_; }
  void set_continuity(float continuity) { continuity_ = continuity; }

  bool prepared() const { return prepared_; }
  void set_prepared(bool prepared) { prepared_ = prepared; }

  // Tangents the ends take instead of the difference to their neighbour.
  void set_start_tangent(const Vector2f& tangent) {
    start_tangent_ = tangent;
    has_start_tangent_ = true;
  }
  void set_end_tangent(const Vector2f& tangent) {
    end_tangent_ = tangent;
    has_end_tangent_ = true;
  }
  bool has_start_tangent() const { return has_start_tangent_; }
  bool has_end_tangent() const { return has_end_tangent_; }
  const Vector2f& start_tangent() const { return start_tangent_; }
  const Vector2f& end_tangent() const { return end_tangent_; }

  // Sorts the keys by time (keys of one time keep their order) and works out the tangents.
  void prepare();

 private:
  std::vector<Key> keys_;
  float bias_ = 0;
  float tension_ = 0;
  float continuity_ = 0;
  bool prepared_ = false;
  bool has_start_tangent_ = false;
  bool has_end_tangent_ = false;
  Vector2f start_tangent_;
  Vector2f end_tangent_;
};

}  // namespace quern::g
