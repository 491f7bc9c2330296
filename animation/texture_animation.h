#pragma once
// Flip-book animation of a texture map: a texture animation answers the frame to show at a
// time (a sequence at a fixed frame rate, or a switcher with keyed frame indices), and the
// texture animation controller shows that frame on the map it belongs to.
#include <cstdint>
#include <string>
#include <vector>

#include "animation/controller.h"
#include "animation/interpolator.h"
#include "q/io/object.h"
#include "q/io/ptr.h"

namespace quern::loom::a3d {

class TextureAnimation : public io::Object {
 public:
  // The frame index at a time; never negative.
  virtual int32_t frame_at(float time) const = 0;
  virtual float start_time() const = 0;
  virtual float end_time() const = 0;
};

class TextureSequence : public TextureAnimation {
 public:
  void write(io::OStream& stream) const override;
  void read(io::IStream& stream) override;

  // The frame of (time - start) / frame time, its sign dropped, clamped to the last frame.
  // A frame time that gives no finite quotient shows frame 0.
  int32_t frame_at(float time) const override;
  float start_time() const override { return start_time_; }
  // frame count times frame time plus the start.
  float end_time() const override;

  int32_t frame_count() const { return frame_count_; }
  void set_frame_count(int32_t count) { frame_count_ = count; }
  float frame_time() const { return frame_time_; }
  void set_frame_time(float seconds) { frame_time_ = seconds; }
  void set_start_time(float time) { start_time_ = time; }

 private:
  int32_t frame_count_ = 0;
  float frame_time_ = 0.033f;
  float start_time_ = 0;
};

class TextureSwitcher : public TextureAnimation {
 public:
  using Keys = quern::g::DiscreteInterpolator<quern::g::DiscreteKey<int32_t>>;

  void write(io::OStream& stream) const override;
  // A version byte of 0 carries no start time: the start becomes 0.
  void read(io::IStream& stream) override;

  // The index of the last key at or before the time, clamped to the textures: 0 without keys,
  // and 0 for a switcher that counts no textures.
  int32_t frame_at(float time) const override;
  float start_time() const override { return start_time_; }
  float end_time() const override { return end_time_; }

  // Inserts a key; the keys' span becomes the earliest key's time to this key's time.
  void add_key(float time, int32_t index);
  // No textures, no keys, and the keys' span 0 to 0.
  void clear_keys();

  const std::vector<std::string>& texture_names() const { return texture_names_; }
  int32_t texture_count() const { return texture_count_; }
  void set_texture_count(int32_t count) { texture_count_ = count; }
  const Keys& keys() const { return keys_; }
  void set_start_time(float time) { start_time_ = time; }
  void set_end_time(float time) { end_time_ = time; }

 private:
  std::vector<std::string> texture_names_;
  int32_t texture_count_ = 0;
  Keys keys_;
  float end_time_ = 1e12f;
  float start_time_ = 0;
};

// Shows the animation's frame at the controller time on its map.
class TextureAnimationController : public quern::g::Controller {
 public:
  using AnimationPtr = Ptr<TextureAnimation>;

  void write(io::OStream& stream) const override;
  // The record, then the animation's start and end as the range. Without an animation the
  // range stays as it was.
  void read(io::IStream& stream) override;
  // Nothing without an animation.
  void update(float time) override;

  const AnimationPtr& animation() const { return animation_; }
  void set_animation(const AnimationPtr& animation) { animation_ = animation; }

 private:
  AnimationPtr animation_;
};

}  // namespace quern::loom::a3d
