#pragma once
// Texture matrices from five keyed channels (offset u, offset v, scale u, scale v, angle):
// offsets scroll the texture, rotation and scale act about its centre. The linear controller
// blends between keys, the discrete one holds each key's value.
#include <cstdint>

#include "animation/controller.h"
#include "animation/interpolator.h"
#include "q/math/matrix4.h"

namespace quern::loom::a3d {

namespace detail {

template <class Channel>
class TextureTransformationControllerBase : public quern::g::Controller {
 public:
  enum ChannelIndex { offset_u = 0, offset_v = 1, scale_u = 2, scale_v = 3, angle = 4, channel_count = 5 };

  ~TextureTransformationControllerBase() override;

  void write(io::OStream& stream) const override;
  // The record, then the key range (from 100000 and 0 toward the spans of the channels that
  // have keys) as the range.
  void read(io::IStream& stream) override;
  // When enabled, the matrix at the controller time, also given to the target map.
  void update(float time) override;

  // The row-vector texture matrix at a controller time.
  math::Matrix4 matrix_at(float time) const;

  Channel& channel(int index) { return channels_[index]; }
  const Channel& channel(int index) const { return channels_[index]; }
  float channel_default(int index) const { return defaults_[index]; }
  void set_channel_default(int index, float value) { defaults_[index] = value; }
  float key_range_begin() const { return key_range_begin_; }
  float key_range_end() const { return key_range_end_; }
  const math::Matrix4& texture_matrix() const { return texture_matrix_; }

 private:
  Channel channels_[channel_count];
  float defaults_[channel_count] = {0, 0, 1, 1, 0};
  float key_range_begin_ = 0;
  float key_range_end_ = 1;
  math::Matrix4 texture_matrix_;
};

using LinearTextureChannel = quern::g::LinearInterpolator<quern::g::LinearKey<float>>;
using DiscreteTextureChannel = quern::g::DiscreteInterpolator<quern::g::DiscreteKey<float>>;

extern template class TextureTransformationControllerBase<LinearTextureChannel>;
extern template class TextureTransformationControllerBase<DiscreteTextureChannel>;

}  // namespace detail

class TextureTransformationController
    : public detail::TextureTransformationControllerBase<detail::LinearTextureChannel> {};

class DiscreteTextureTransformationController
    : public detail::TextureTransformationControllerBase<detail::DiscreteTextureChannel> {};

}  // namespace quern::loom::a3d
