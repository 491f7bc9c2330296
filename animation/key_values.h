#pragma once
// The values keyed tracks hold: their stored form (every component a 4-byte little-endian
// word, texts as the stream's string record) and their blends.
#include <cstdint>
#include <string>

#include "animation/rgba_f.h"
#include "q/math/quaternion.h"
#include "q/math/vector3.h"

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

namespace quern::g::key_values {

using Vector3f = math::Vector3<float>;
using Quaternionf = math::Quaternion<float>;
using loom::a3d::RgbaF;

// A value that does not arrive leaves its destination as it was.
void read(io::IStream& stream, int32_t& value);
void read(io::IStream& stream, float& value);
void read(io::IStream& stream, Vector3f& value);
void read(io::IStream& stream, Quaternionf& value);
void read(io::IStream& stream, RgbaF& value);
void read(io::IStream& stream, std::string& value);

void write(io::OStream& stream, int32_t value);
void write(io::OStream& stream, float value);
void write(io::OStream& stream, const Vector3f& value);
void write(io::OStream& stream, const Quaternionf& value);
void write(io::OStream& stream, const RgbaF& value);
void write(io::OStream& stream, const std::string& value);

// from + (to - from) * u, per component.
float blend(float from, float to, float u);
Vector3f blend(const Vector3f& from, const Vector3f& to, float u);
RgbaF blend(const RgbaF& from, const RgbaF& to, float u);
// Spherical along the shorter arc (`to` negated when the dot product is negative), linear
// when the two lie within 1 - 0.01 of each other; the result is not normalised.
Quaternionf blend(const Quaternionf& from, const Quaternionf& to, float u);

}  // namespace quern::g::key_values
