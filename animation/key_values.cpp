/*
 * Moves keyed values between a stream and memory, and interpolates between two of them. Compound
 * values are read and written one component at a time in the same order, x, y, z, w or red, green,
 * blue, alpha, so a written value reads back with its components in place. The vector and colour
 * blends call the scalar blend per component, while rotations have their own path along an arc.
 */
#include "animation/key_values.h"

#include <cmath>

#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::g::key_values {

void read(io::IStream& stream, int32_t& value) { stream.read_int32(&value); }
void read(io::IStream& stream, float& value) { stream.read_int32(&value); }

void read(io::IStream& stream, Vector3f& value) {
  stream.read_int32(&value.x);
  stream.read_int32(&value.y);
  stream.read_int32(&value.z);
}

void read(io::IStream& stream, Quaternionf& value) {
  stream.read_int32(&value.x);
  stream.read_int32(&value.y);
  stream.read_int32(&value.z);
  stream.read_int32(&value.w);
}

void read(io::IStream& stream, RgbaF& value) {
  stream.read_int32(&value.red);
  stream.read_int32(&value.green);
  stream.read_int32(&value.blue);
  stream.read_int32(&value.alpha);
}

void read(io::IStream& stream, std::string& value) { stream.read_string(value); }

void write(io::OStream& stream, int32_t value) { stream.write_int32(&value); }
void write(io::OStream& stream, float value) { stream.write_int32(&value); }

void write(io::OStream& stream, const Vector3f& value) {
  stream.write_int32(&value.x);
  stream.write_int32(&value.y);
  stream.write_int32(&value.z);
}

void write(io::OStream& stream, const Quaternionf& value) {
  stream.write_int32(&value.x);
  stream.write_int32(&value.y);
  stream.write_int32(&value.z);
  stream.write_int32(&value.w);
}

void write(io::OStream& stream, const RgbaF& value) {
  stream.write_int32(&value.red);
  stream.write_int32(&value.green);
  stream.write_int32(&value.blue);
  stream.write_int32(&value.alpha);
}

void write(io::OStream& stream, const std::string& value) { stream.write_string(value); }

// u is not clamped: from 2 to 4, a u of 0.5 gives 3 and a u of 1.5 runs past the end to 5.
float blend(float from, float to, float u) { return from + (to - from) * u; }

Vector3f blend(const Vector3f& from, const Vector3f& to, float u) {
  return Vector3f(blend(from.x, to.x, u), blend(from.y, to.y, u), blend(from.z, to.z, u));
}

RgbaF blend(const RgbaF& from, const RgbaF& to, float u) {
  return RgbaF{blend(from.red, to.red, u), blend(from.green, to.green, u), blend(from.blue, to.blue, u),
               blend(from.alpha, to.alpha, u)};
}

Quaternionf blend(const Quaternionf& from, const Quaternionf& to, float u) {
  Quaternionf end = to;
  float c = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
  // A quaternion and its negation are the same rotation, so flipping a local copy of the end
  // selects the shorter arc: a c of -0.6 becomes 0.6.
  if (c < 0) {
    c = -c;
    end = math::negate(to);
  }
  float s0 = 1 - u;
  float s1 = u;
  // Near-equal ends bring sin_omega close to 0, so the division is skipped and the linear weights
  // stand; this also keeps a c rounded above 1 away from acos. A c of 0.5 gives an omega of about
  // 1.047 and, at u = 0.5, two weights of about 0.577.
  if (1 - c > 0.01f) {
    const float omega = std::acos(c);
    const float sin_omega = std::sin(omega);
    s0 = std::sin((1 - u) * omega) / sin_omega;
    s1 = std::sin(u * omega) / sin_omega;
  }
  return Quaternionf(s0 * from.x + s1 * end.x, s0 * from.y + s1 * end.y, s0 * from.z + s1 * end.z,
                     s0 * from.w + s1 * end.w);
}

}  // namespace quern::g::key_values
