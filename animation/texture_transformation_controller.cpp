/*
 * Samples five keyed channels at the controller time and builds from them a matrix that shifts,
 * turns and scales texture coordinates about the texture's centre. Reading a record also derives
 * the controller's range from the channels that have keys. Each update stores the matrix here and
 * copies it to the target when that is a map.
 */
#include "animation/texture_transformation_controller.h"

#include <cmath>

#include "animation/map.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::loom::a3d::detail {

template <class Channel>
TextureTransformationControllerBase<Channel>::~TextureTransformationControllerBase() = default;

template <class Channel>
void TextureTransformationControllerBase<Channel>::write(io::OStream& stream) const {
  Controller::write(stream);
  for (const Channel& channel : channels_) channel.write(stream);
  for (const float& value : defaults_) stream.write_int32(&value);
}

template <class Channel>
void TextureTransformationControllerBase<Channel>::read(io::IStream& stream) {
  Controller::read(stream);
  for (Channel& channel : channels_) {
    if (stream.state() & io::Stream::fail) return;
    channel.read(stream);
  }
  for (float& value : defaults_) stream.read_int32(&value);
  if (stream.state() & io::Stream::fail) return;
  // Channels keyed over 2 to 5 and 1 to 3 give the range 1 to 5. If no channel has keys, the range
  // stays 100000 to 0.
  key_range_begin_ = 100000.0f;
  key_range_end_ = 0.0f;
  for (const Channel& channel : channels_) {
    if (channel.keys().empty()) continue;
    if (channel.start_time() < key_range_begin_) key_range_begin_ = channel.start_time();
    if (channel.end_time() > key_range_end_) key_range_end_ = channel.end_time();
  }
  set_range_begin(key_range_begin_);
  set_range_end(key_range_end_);
}

template <class Channel>
math::Matrix4 TextureTransformationControllerBase<Channel>::matrix_at(float time) const {
  float v[channel_count];
  for (int i = 0; i < channel_count; ++i)
    v[i] = channels_[i].keys().empty() ? defaults_[i] : channels_[i].value_at(time);
  // Texture coordinates go in as the row (u, v, 1, 1): the third row moves them.
  math::Matrix4 m;
  // Moves the centre to the origin, so that the turn and the scale below act about it; the 0.5
  // comes back at the end. With offset u 0.25, scale u 2 and no angle, this entry goes from -0.75
  // to -1.5 and ends at -1.
  m(2, 0) = -v[offset_u] - 0.5f;
  m(2, 1) = -v[offset_v] - 0.5f;
  if (v[angle] != 0) {
    const float c = std::cos(-v[angle]);
    const float s = std::sin(-v[angle]);
    for (auto& row : m.e) {
      // Both values are copied first, because row[0] is overwritten before row[1] is worked out
      // from the old pair.
      const float x = row[0];
      const float y = row[1];
      row[0] = x * c - y * s;
      row[1] = x * s + y * c;
    }
  }
  if (v[scale_u] != 1 || v[scale_v] != 1) {
    for (auto& row : m.e) {
      row[0] *= v[scale_u];
      row[1] *= v[scale_v];
    }
  }
  m(2, 0) += 0.5f;
  m(2, 1) += 0.5f;
  return m;
}

template <class Channel>
void TextureTransformationControllerBase<Channel>::update(float time) {
  if (!enabled()) return;
  texture_matrix_ = matrix_at(evaluate(time));
  if (auto* map = dynamic_cast<Map*>(target())) map->texture_matrix() = texture_matrix_;
}

template class TextureTransformationControllerBase<LinearTextureChannel>;
template class TextureTransformationControllerBase<DiscreteTextureChannel>;

}  // namespace quern::loom::a3d::detail
