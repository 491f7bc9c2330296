/*
 * Turns elapsed time into simulation steps and draws the result. A step ages the emitter, moves or
 * removes the living particles, and then adds births along the path between the previous location
 * and the present one. The living particles are packed into the first alive_ records, so stepping,
 * moving and drawing stop at that count. Emission begins with fire or fire_at, and a move_to
 * between steps decides how far the next births spread.
 */
#include "src/quern/loom/gui/particle_emitter.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/media/graphics.h"
#include "framework/shell/random.h"
#include "framework/shell/transform.h"

namespace quern::loom {

namespace {

// Taken off the emission angle so that direction 0 gives a velocity of (0, -speed), which is up
// where y grows downwards.
constexpr float kHalfPi = 1.5707964f;

// A channel scaled to 0..255 and truncated; outside 0..1 it carries into its neighbour when packed.
uint32_t channel(float value) { return static_cast<uint32_t>(static_cast<int32_t>(value * 255)); }

}  // namespace

// The remainder is at most 32766, so for a non-negative Rand() the fraction starts at 0 and stays
// just below 1. The ends may come in either order: from 1 to 0.5 the value falls from 1 towards
// 0.5.
float particle_random(float a, float b) {
  return static_cast<float>(a + (b - a) * ((Loom::Rand() % 32767) / 32767.0));
}

// For x = 0 the result is huge but finite, so a particle exactly on the emitter gets 0 * finite =
// 0 as its direction, where a true 1 / sqrt(0) would give NaN.
float fast_inverse_sqrt(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = 0x5F3759DF - (bits >> 1);
  float y;
  std::memcpy(&y, &bits, sizeof y);
  return y * (1.5f - 0.4999f * x * y * y);
}

ParticleEmitter::ParticleEmitter(const ParticleSettings& settings, float updates_per_second)
    : settings_(settings), step_(updates_per_second == 0 ? 0 : 1 / updates_per_second) {
  std::memset(particles_, 0, sizeof particles_);
}

// An endless emitter keeps the age -1, which run_step_ neither advances nor treats as stopped.
// Living particles and the emission residue carry over from the previous run.
void ParticleEmitter::fire() {
  age_ = settings_.lifetime == kEndless ? kEndless : 0;
  step_residue_ = 0;
}

// Particles left alive go on moving and ageing in later updates until their own life ends.
void ParticleEmitter::stop(bool kill_particles) {
  age_ = kStopped;
  if (kill_particles) alive_ = 0;
}

void ParticleEmitter::fire_at(float x, float y) {
  age_ = kStopped;
  // Both locations are set, otherwise the first births would be strewn along the way from the old
  // place.
  previous_x_ = x_ = x;
  previous_y_ = y_ = y;
  fire();
}

void ParticleEmitter::move_to(float x, float y, bool move_particles) {
  if (move_particles) {
    const float dx = x - x_, dy = y - y_;
    for (int i = 0; i < alive_; ++i) {
      particles_[i].x += dx;
      particles_[i].y += dy;
    }
    // The pending path shifts with the particles, so the whole effect moves without stretching the
    // next births over the jump.
    previous_x_ += dx;
    previous_y_ += dy;
  } else if (age_ == kStopped) {
    // A stopped emitter jumps, so the next emission does not spread along the way.
    previous_x_ = x;
    previous_y_ = y;
  } else {
    // The next step spreads its births over this move; run_step_ then closes the path by making
    // both locations equal.
    previous_x_ = x_;
    previous_y_ = y_;
  }
  x_ = x;
  y_ = y;
}

void ParticleEmitter::update(float seconds) {
  if (step_ == 0) {
    run_step_(seconds);
    return;
  }
  // With a step of 0.1, a call with 0.25 runs one step and leaves a residue of about 0.05.
  step_residue_ += seconds;
  if (step_residue_ < step_) return;
  // One step at most; the time beyond it is dropped.
  run_step_(step_);
  while (step_residue_ >= step_) step_residue_ -= step_;
}

void ParticleEmitter::run_step_(float t) {
  if (age_ >= 0) {
    age_ += t;
    // The step that reaches the lifetime emits nothing, so a lifetime of 0 never emits at all.
    if (age_ >= settings_.lifetime) age_ = kStopped;
  }
  for (int i = 0; i < alive_;) {
    Particle& p = particles_[i];
    p.age += t;
    if (p.age >= p.life) {
      // The last living particle fills the gap, and the index stays put so that it is stepped too.
      // Record order is therefore not stable.
      --alive_;
      p = particles_[alive_];
      continue;
    }
    float ax = p.x - x_, ay = p.y - y_;
    const float inverse = fast_inverse_sqrt(ax * ax + ay * ay);
    ax *= inverse;
    ay *= inverse;
    // (ax, ay) is now close to a unit vector away from the emitter and (-ay, ax) is its
    // perpendicular: a positive radial value pushes outwards, a tangential one sideways.
    p.vx += t * (p.radial * ax - p.tangential * ay);
    p.vy += t * (p.radial * ay + p.tangential * ax);
    p.vy += t * p.gravity;
    // Velocity is not scaled by the step length, so changing the number of steps per second
    // changes how far particles travel.
    p.x += p.vx;
    p.y += p.vy;
    p.spin += t * p.spin_delta;
    p.size += t * p.size_delta;
    p.red += t * p.red_delta;
    p.green += t * p.green_delta;
    p.blue += t * p.blue_delta;
    p.alpha += t * p.alpha_delta;
    ++i;
  }
  if (age_ != kStopped) emit_(t);
  previous_x_ = x_;
  previous_y_ = y_;
}

void ParticleEmitter::emit_(float t) {
  const ParticleSettings& s = settings_;
  // The fraction carries over: at 30 per second and steps of 0.05, 1.5 gives one birth and leaves
  // 0.5, then 2.0 gives two. Births refused because the records are full are not made up later.
  const float needed = t * s.emission + emission_residue_;
  const int count = static_cast<int>(needed);
  emission_residue_ = needed - count;
  for (int n = 0; n < count && alive_ < kMaxParticles; ++n) {
    Particle& p = particles_[alive_];
    p.age = 0;
    p.life = particle_random(s.life_min, s.life_max);
    const float along = particle_random(0, 1);
    p.x = previous_x_ + along * (x_ - previous_x_);
    p.y = previous_y_ + along * (y_ - previous_y_);
    p.x += particle_random(-2, 2);
    p.y += particle_random(-2, 2);
    float angle = s.direction - kHalfPi + particle_random(0, s.spread) - s.spread / 2;
    // The added quarter turn cancels the one subtracted above, so direction 0 points back along
    // the path: an emitter moving right gives an angle of pi, to the left.
    if (s.relative) angle += std::atan2(previous_y_ - y_, previous_x_ - x_) + kHalfPi;
    const float speed = particle_random(s.speed_min, s.speed_max);
    p.vx = std::cos(angle) * speed;
    p.vy = std::sin(angle) * speed;
    p.gravity = particle_random(s.gravity_min, s.gravity_max);
    p.radial = particle_random(s.radial_min, s.radial_max);
    p.tangential = particle_random(s.tangential_min, s.tangential_max);
    p.size = particle_random(s.size_start, s.size_start + (s.size_end - s.size_start) * s.size_variation);
    // The change per second brings the drawn value to its end value just as life runs out. From
    // size 1 to 0 with variation 0.5, a birth at 0.8 with life 2 changes by -0.4 per second. Spin
    // and colour work alike.
    p.size_delta = (s.size_end - p.size) / p.life;
    p.spin = particle_random(s.spin_start, s.spin_start + (s.spin_end - s.spin_start) * s.spin_variation);
    p.spin_delta = (s.spin_end - p.spin) / p.life;
    float* value[3] = {&p.red, &p.green, &p.blue};
    for (int c = 0; c < 3; ++c)
      *value[c] = particle_random(s.color_start[c],
                                  s.color_start[c] + (s.color_end[c] - s.color_start[c]) * s.color_variation);
    p.alpha = particle_random(s.color_start[3], s.color_start[3] + (s.color_end[3] - s.color_start[3]) * s.alpha_variation);
    p.red_delta = (s.color_end[0] - p.red) / p.life;
    p.green_delta = (s.color_end[1] - p.green) / p.life;
    p.blue_delta = (s.color_end[2] - p.blue) / p.life;
    p.alpha_delta = (s.color_end[3] - p.alpha) / p.life;
    ++alive_;
  }
}

void ParticleEmitter::draw(Loom::Graphics* g) {
  const int mode = g->GetDrawMode();
  if (additive_ && mode == 0) g->SetDrawMode(1);
  else if (!additive_ && mode == 1) g->SetDrawMode(0);
  g->SetTintImages(true);
  const Loom::Color color = g->GetColor();
  Loom::Image* image = settings_.image.get();
  for (int i = 0; i < alive_; ++i) {
    const Particle& p = particles_[i];
    // Packed in 32-bit arithmetic: a channel past 255 carries into the next higher one.
    const uint32_t word =
        ((channel(p.alpha) * 256 + channel(p.red)) * 256 + channel(p.green)) * 256 + channel(p.blue);
    g->SetColor(Loom::Color(word));
    Loom::Transform transform;
    // Spin acts as a turning rate: the angle is the current spin times the particle's age.
    transform.Rotate(p.spin * p.age);
    transform.Scale(p.size, p.size);
    g->DrawImageTransform(image, transform, offset_x_ + p.x, offset_y_ + p.y);
  }
  // The caller's colour and draw mode come back, while tinting is left off whatever it was before.
  g->SetColor(color);
  g->SetTintImages(false);
  g->SetDrawMode(mode);
}

}  // namespace quern::loom
