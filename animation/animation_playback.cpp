/*
 * Plays a shared animation on a clock of its own. `update` moves the clock and turns the step into
 * time windows that decide which sounds start or stop, while `set_time` jumps and rebuilds the
 * playing sounds from nothing. Both record what they start in `playing_sounds`, which
 * `stop_sounds` empties. Drawing puts this object's images into the animation, builds the
 * placement through the chain of parents and hands both the matrix and the clock's time to the
 * animation.
 */
#include "animation/animation_playback.h"

#include <cmath>

#include "framework/shell/random.h"
#include "platform/crt.h"
#include "q/math/matrix3.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/named_sounds.h"

namespace quern::loom::a3d {

namespace {

constexpr double kSoundFadeSpeed = 0.008;

// Half open, so that adjoining steps neither miss nor repeat a sound: with steps 0 to 1 and 1 to
// 2, a sound at 1 belongs to the second alone.
struct Window {
  float begin, end;
  bool holds(float t) const { return t >= begin && t < end; }
};

}  // namespace

AnimationRender::AnimationRender() = default;

AnimationRender::~AnimationRender() { stop_sounds(kSoundFadeSpeed); }

void AnimationRender::set_animation(const std::shared_ptr<Animation>& animation) { animation_ = animation; }

float AnimationRender::play_time() const { return animation_ ? animation_->play_time() : 0.0f; }

bool AnimationRender::is_finished() const { return !animation_ || animation_->play_time() < time_; }

void AnimationRender::update(float elapsed) {
  ScopeProfiler scope("AnimationRender::update()");
  const float previous = time_;
  time_ = previous + elapsed;
  if (!animation_) return;
  Window a{previous, time_}, b{previous, time_};
  if (animation_->loop) {
    const float play = animation_->play_time();
    // Past the play time two windows cover a step across the wrap. With a play time of 10 and a
    // step from 9.5 to 10.5, `a` is 9.5 to 10.5 and `b` is -0.5 to 0.5, so sounds at 9.8 and at
    // 0.2 both start.
    if (play < time_) {
      const float from = std::fmod(previous, play);
      a = Window{from, from + elapsed};
      const float to = std::fmod(time_, play);
      b = Window{to - elapsed, to};
    }
  }
  for (const std::shared_ptr<Animation::SoundInfo>& s : animation_->sounds) {
    if (!s || !(a.holds(s->start) || b.holds(s->start))) continue;
    bool already = false;
    for (const PlayingSound& p : playing_sounds) {
      const std::shared_ptr<Animation::SoundInfo> listed = p.sound.lock();
      // Without this test a looping sound would gain another instance each time the animation
      // wraps.
      if (listed && listed->looping && listed->name == s->name && listed->start == s->start) already = true;
    }
    if (already || s->ids.empty()) continue;
    // The test for empty `ids` above also keeps this remainder from dividing by zero.
    const std::shared_ptr<int>& id = s->ids[static_cast<size_t>(Loom::Rand()) % s->ids.size()];
    const int handle = play_sound_id(id ? *id : -1, s->looping);
    if (s->fade_in) fade_in_sound(handle, kSoundFadeSpeed);
    playing_sounds.push_back(PlayingSound{s, handle});
  }
  for (const PlayingSound& p : playing_sounds) {
    const std::shared_ptr<Animation::SoundInfo> s = p.sound.lock();
    if (s && s->stop != 0 && (a.holds(s->stop) || b.holds(s->stop))) stop_sound(p.handle);
  }
}

void AnimationRender::set_time(float seconds) {
  time_ = seconds;
  stop_sounds(0);
  if (!animation_ || !sounds_enabled) return;
  for (const std::shared_ptr<Animation::SoundInfo>& s : animation_->sounds) {
    // A sound that starts exactly at the new time is left to the next `update`, whose window
    // includes its begin.
    if (!s || !(s->start < seconds) || s->ids.empty()) continue;
    // The C run-time's generator of the platform, not the framework's.
    const std::shared_ptr<int>& id = s->ids[static_cast<size_t>(platform::crt::rand()) % s->ids.size()];
    const int sound = id ? *id : -1;
    // With start 2 and length 3, a jump to 4 resumes the sound at offset 2, while a jump to 6
    // resumes it only if it loops.
    if (!(seconds < s->start + sound_length(sound) || s->looping)) continue;
    const int handle = play_sound_id(sound, s->looping);
    set_sound_position(handle, seconds - s->start);
    fade_in_sound(handle, kSoundFadeSpeed);
    playing_sounds.push_back(PlayingSound{s, handle});
  }
}

void AnimationRender::stop_sounds(double speed) {
  for (const PlayingSound& p : playing_sounds) {
    if (speed > 0)
      fade_out_sound(p.handle, true, speed);
    else
      stop_sound(p.handle);
  }
  playing_sounds.clear();
}

void AnimationRender::render(Loom::Graphics& g) {
  if (!animation_) return;
  // Offered again at every draw, because another player of the same animation may have put in its
  // own images since.
  for (const auto& [name, image] : texture_overrides) animation_->set_texture(name, image);
  math::Matrix4 m;
  get_transformation(m);
  animation_->render(g, m, time_, color_.mRed, color_.mGreen, color_.mBlue, color_.mAlpha, draw_mode, mode_filter);
}

void AnimationRender::get_transformation(math::Matrix4& out) const {
  ScopeProfiler scope("AnimationRender::get_transformation");
  out = math::Matrix4();
  out.scale(math::Vector4<float>(mirrored ? -scale : scale, scale, scale, 1));
  if (rotation != 0) {
    // Scaling came first, so the pivot is measured in scaled units: at scale 2 the animation's
    // point (10, 0) is the pivot (20, 0).
    out.translate(-pivot_x, -pivot_y, 0);
    out.rotate(math::Matrix3(math::Vector3<float>(0, 0, rotation)));
    out.translate(pivot_x, pivot_y, 0);
  }
  out.translate(x, y, 0);
  const std::string* name = &attach_name;
  // Each `attach_name` is looked up in the animation one level above its owner. The chain must
  // end, as a ring of parents would never leave this loop.
  for (const AnimationRender* p = parent; p; p = p->parent) {
    // A parent without an animation has no named point: it places by its scale and position only.
    if (p->animation_) out *= p->animation_->get_transformation(*name, p->time_);
    out.scale(math::Vector4<float>(p->scale, p->scale, p->scale, 1));
    out.translate(p->x, p->y, 0);
    name = &p->attach_name;
  }
}

uint32_t AnimationRender::get_pixel(const math::Point2<int>& point) const {
  if (!animation_) return 0;
  // A mirrored object asked for (5, 3) looks up (-5, 3).
  const float px = static_cast<float>(mirrored ? -point.x : point.x);
  return animation_->get_pixel(math::Vector2<float>(px, static_cast<float>(point.y)), time_, true, 1.0f);
}

}  // namespace quern::loom::a3d
