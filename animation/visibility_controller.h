#pragma once
// Controllers of a scene object's visibility, a float that is both a switch and an opacity:
// one fades linearly between keys, the other holds each key's value until the next.
#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "animation/controller.h"
#include "animation/interpolator.h"

namespace quern::loom::a3d {

// What a visibility controller acts on; the scene object implements it.
class VisibilityTarget {
 public:
  virtual void set_visibility(float visibility) = 0;

 protected:
  virtual ~VisibilityTarget() = default;
};

namespace detail {

template <class Track>
class VisibilityControllerBase : public quern::g::Controller {
 public:
  using Keys = Track;
  using KeysPtr = boost::shared_ptr<Track>;

  VisibilityControllerBase() = default;
  // Shares the keys.
  VisibilityControllerBase(const VisibilityControllerBase& other) = default;
  VisibilityControllerBase& operator=(const VisibilityControllerBase& other) = default;
  ~VisibilityControllerBase() override;

  void write(io::OStream& stream) const override;
  // The record, then the key range (from 100000 and 0 toward the keys' span) as the range.
  void read(io::IStream& stream) override;

  // When enabled and with keys, the target's visibility becomes the keys' value at the
  // controller time.
  void update(float time) override;

  const KeysPtr& keys() const { return keys_; }
  void set_keys(const KeysPtr& keys) { keys_ = keys; }
  float key_range_begin() const { return key_range_begin_; }
  float key_range_end() const { return key_range_end_; }

 private:
  KeysPtr keys_;
  float key_range_begin_ = 0;
  float key_range_end_ = 1;
};

using LinearVisibilityTrack = quern::g::LinearInterpolator<quern::g::LinearFloatKey>;
using DiscreteVisibilityTrack = quern::g::DiscreteInterpolator<quern::g::DiscreteFloatKey>;

extern template class VisibilityControllerBase<LinearVisibilityTrack>;
extern template class VisibilityControllerBase<DiscreteVisibilityTrack>;

}  // namespace detail

class VisibilityController : public detail::VisibilityControllerBase<detail::LinearVisibilityTrack> {};

class DiscreteVisibilityController : public detail::VisibilityControllerBase<detail::DiscreteVisibilityTrack> {};

}  // namespace quern::loom::a3d
