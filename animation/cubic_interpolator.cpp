/*
 * Evaluates a 2D spline by cubic Hermite blending between neighbouring keys. The first value_at
 * after the prepared flag is cleared runs prepare, which sorts the keys and derives their
 * tangents; later calls reuse them. The flag is saved along with the tangents, so a loaded spline
 * that was already prepared is used as stored.
 */
#include "animation/cubic_interpolator.h"

#include <algorithm>

#include "q/io/containers.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::g {

namespace {

using Vector2f = math::Vector2<float>;

void write_vector(io::OStream& stream, const Vector2f& v) {
  stream.write_int32(&v.x);
  stream.write_int32(&v.y);
}

void read_vector(io::IStream& stream, Vector2f& v) {
  stream.read_int32(&v.x);
  stream.read_int32(&v.y);
}

Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
Vector2f operator*(float k, const Vector2f& v) { return Vector2f(k * v.x, k * v.y); }

}  // namespace

using Cubic = CubicInterpolator<Vector2f>;

// Seven 32-bit values, the outgoing tangent before the incoming one; read depends on the same
// order.
void Cubic::Key::write(io::OStream& stream) const {
  write_vector(stream, value);
  stream.write_int32(&time);
  write_vector(stream, out_tangent);
  write_vector(stream, in_tangent);
}

void Cubic::Key::read(io::IStream& stream) {
  read_vector(stream, value);
  stream.read_int32(&time);
  read_vector(stream, out_tangent);
  read_vector(stream, in_tangent);
}

void Cubic::write(io::OStream& stream) const {
  const uint32_t v = version;
  stream.write_int32(&v);
  stream.write_int32(&bias_);
  stream.write_int32(&tension_);
  stream.write_int32(&continuity_);
  io::write_range(stream, keys_.begin(), keys_.end(), keys_.size());
  stream.write_int8(&prepared_);
  stream.write_int8(&has_start_tangent_);
  stream.write_int8(&has_end_tangent_);
  write_vector(stream, start_tangent_);
  write_vector(stream, end_tangent_);
}

void Cubic::read(io::IStream& stream) {
  uint32_t v = 0;
  stream.read_int32(&v);
  stream.read_int32(&bias_);
  stream.read_int32(&tension_);
  stream.read_int32(&continuity_);
  // Stops before the key list when the header did not arrive, leaving the present keys in place.
  if (stream.state() & io::Stream::fail) return;
  io::read_vector(stream, keys_);
  stream.read_int8(&prepared_);
  stream.read_int8(&has_start_tangent_);
  stream.read_int8(&has_end_tangent_);
  read_vector(stream, start_tangent_);
  read_vector(stream, end_tangent_);
  // Tangents of keys that did not all arrive are worked out again.
  if (stream.state() & io::Stream::fail) prepared_ = false;
}

void Cubic::prepare() {
  // Both the neighbour differences below and the forward scan in value_at rely on ascending times.
  std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
  const size_t n = keys_.size();
  // A single key has no neighbour to take a difference from, and value_at never uses its tangents.
  if (n >= 2) {
    keys_[0].out_tangent = has_start_tangent_ ? start_tangent_ : keys_[1].value - keys_[0].value;
    keys_[n - 1].in_tangent = has_end_tangent_ ? end_tangent_ : keys_[n - 1].value - keys_[n - 2].value;
    const float t = tension_, c = continuity_, b = bias_;
    // Interior tangents mix the steps before and after the key. With all three parameters at 0
    // both are the plain average: values 0, 2, 6 give steps 2 and 4 and a tangent of 3. Tension 1
    // flattens both to zero, bias 1 uses only the step before, and a non-zero continuity makes the
    // two tangents differ, which puts a corner at the key.
    for (size_t i = 1; i + 1 < n; ++i) {
      const Vector2f d0 = keys_[i].value - keys_[i - 1].value;
      const Vector2f d1 = keys_[i + 1].value - keys_[i].value;
      keys_[i].out_tangent = (1 - t) * ((1 + b) * (1 - c) / 2 * d0 + (1 - b) * (1 + c) / 2 * d1);
      keys_[i].in_tangent = (1 - t) * ((1 + b) * (1 + c) / 2 * d0 + (1 - b) * (1 - c) / 2 * d1);
    }
  }
  prepared_ = true;
}

Vector2f Cubic::value_at(float time) {
  if (!prepared_) prepare();
  if (keys_.empty()) return Vector2f();
  if (time < keys_.front().time) return keys_.front().value;
  for (size_t i = 1; i < keys_.size(); ++i) {
    const Key& b = keys_[i];
    // Stops at the first key later than the time, so a.time <= time < b.time and the division
    // below has a positive divisor even when keys share a time.
    if (!(time < b.time)) continue;
    const Key& a = keys_[i - 1];
    const float u = (time - a.time) / (b.time - a.time);
    const float u2 = u * u, u3 = u2 * u;
    const float h00 = 2 * u3 - 3 * u2 + 1;
    const float h10 = u3 - 2 * u2 + u;
    const float h01 = 3 * u2 - 2 * u3;
    const float h11 = u3 - u2;
    // Halfway, at u = 0.5, the weights are 0.5 for each value, 0.125 for the outgoing tangent and
    // -0.125 for the incoming one. At u = 0 only a.value remains, so the curve passes through its
    // keys.
    return h00 * a.value + h10 * a.out_tangent + h01 * b.value + h11 * b.in_tangent;
  }
  // Reached at or after the last key's time, and for a single key at any time from its own on.
  return keys_.back().value;
}

}  // namespace quern::g
