#pragma once
// One place on screen playing a shared animation: its own clock, the animation's sounds started
// and stopped as that clock passes their times, and its own position, scale, mirroring and
// rotation, optionally on a named point of another playing animation. The animation keeps only
// the pose of its last use, so each playback object poses it anew when it draws.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "framework/media/color.h"
#include "q/math/matrix4.h"
#include "q/math/point2.h"

namespace Loom {
class Graphics;
class Image;
}  // namespace Loom

namespace quern::loom::a3d {

class AnimationRender {
 public:
  struct PlayingSound {
    std::weak_ptr<Animation::SoundInfo> sound;
    int handle = 0;
  };

  AnimationRender();
  // Lets its sounds fade out instead of cutting them.
  ~AnimationRender();
  AnimationRender(const AnimationRender&) = delete;
  AnimationRender& operator=(const AnimationRender&) = delete;

  // Time and sounds stay as they are.
  void set_animation(const std::shared_ptr<Animation>& animation);
  const std::shared_ptr<Animation>& animation() const { return animation_; }
  bool has_animation() const { return animation_ != nullptr; }

  void set_position(float new_x, float new_y) {
    x = new_x;
    y = new_y;
  }
  void set_color(int red, int green, int blue, int alpha) { color_ = Loom::Color(red, green, blue, alpha); }
  const Loom::Color& color() const { return color_; }

  float time() const { return time_; }
  // 0 without an animation.
  float play_time() const;
  // True without an animation or once the clock has passed the play time.
  bool is_finished() const;

  // Advances the clock and starts and stops the sounds whose times it passed; on a looping
  // animation the windows wrap with the play time while the clock keeps growing.
  void update(float elapsed);
  // Jumps: every sound stops at once, and with sounds enabled those still playing at the new
  // time (or looping) start again at their offset.
  void set_time(float seconds);
  // Fades every playing sound out at the speed, or stops them at once for a speed of 0 or less.
  void stop_sounds(double speed);

  void render(Loom::Graphics& g);
  // Mirror and scale, the rotation about the pivot, the position, then every parent's named
  // point with its scale and position.
  void get_transformation(math::Matrix4& out) const;
  // The animation's colour at a point of its own space, only the mirroring undone; 0 without
  // an animation.
  uint32_t get_pixel(const math::Point2<int>& point) const;

  float x = 0, y = 0;
  float scale = 1.0f;
  bool mirrored = false;
  // Whether set_time restarts sounds.
  bool sounds_enabled = true;
  // Followed, not owned: its user keeps it alive while this one draws.
  AnimationRender* parent = nullptr;
  std::string attach_name;
  int draw_mode = -1;
  int mode_filter = -1;
  float rotation = 0;
  float pivot_x = 0, pivot_y = 0;
  std::vector<PlayingSound> playing_sounds;
  // Images that replace the animation's textures of those names while this object draws.
  std::map<std::string, std::shared_ptr<Loom::Image>> texture_overrides;

 private:
  float time_ = 0;
  Loom::Color color_{255, 255, 255, 255};
  std::shared_ptr<Animation> animation_;
};

}  // namespace quern::loom::a3d
