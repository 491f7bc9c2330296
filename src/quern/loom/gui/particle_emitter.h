#pragma once
// One particle effect: emits copies of the settings' image at a rate with randomised motion,
// size, spin and colour, moves them in steps and draws them. The 500 records live inside the
// emitter, so births and deaths never allocate.
#include "src/quern/loom/gui/particle_settings.h"

namespace Loom {
class Graphics;
}

namespace quern::loom {

struct Particle {
  float x, y;
  float vx, vy;  // pixels per update step
  float gravity;  // added to vy per second
  float radial, tangential;  // per second, relative to the emitter's location
  float spin, spin_delta;
  float size, size_delta;
  float red, green, blue, alpha;
  float red_delta, green_delta, blue_delta, alpha_delta;
  float age;
  float life;
};

class ParticleEmitter {
 public:
  static constexpr int kMaxParticles = 500;
  // Age of an emitter that emits nothing.
  static constexpr float kStopped = -2;
  static constexpr float kEndless = -1;

  // Stopped; a rate of 0 updates by the time given, any other in fixed steps of 1 / rate.
  ParticleEmitter(const ParticleSettings& settings, float updates_per_second);

  void fire();
  void stop(bool kill_particles);
  void fire_at(float x, float y);
  void move_to(float x, float y, bool move_particles);
  void update(float seconds);
  void draw(Loom::Graphics* g);

  ParticleSettings& settings() { return settings_; }
  const ParticleSettings& settings() const { return settings_; }
  bool additive() const { return additive_; }
  void set_additive(bool additive) { additive_ = additive; }
  void set_draw_offset(float x, float y) {
    offset_x_ = x;
    offset_y_ = y;
  }
  float age() const { return age_; }
  float step() const { return step_; }
  float step_residue() const { return step_residue_; }
  float emission_residue() const { return emission_residue_; }
  float x() const { return x_; }
  float y() const { return y_; }
  float previous_x() const { return previous_x_; }
  float previous_y() const { return previous_y_; }
  int alive() const { return alive_; }
  const Particle& particle(int index) const { return particles_[index]; }
  // For owners and tests that place particles themselves; index below alive().
  Particle& particle(int index) { return particles_[index]; }
  void set_alive(int alive) { alive_ = alive; }

 private:
  void run_step_(float t);
  void emit_(float t);

  ParticleSettings settings_;
  bool additive_ = false;
  float step_ = 0;
  float step_residue_ = 0;
  float age_ = kStopped;
  float emission_residue_ = 0;
  float previous_x_ = 0, previous_y_ = 0;
  float x_ = 0, y_ = 0;
  float offset_x_ = 0, offset_y_ = 0;
  int alive_ = 0;
  Particle particles_[kMaxParticles];
};

// a + (b - a) * ((Loom::Rand() mod 32767) / 32767).
float particle_random(float a, float b);
// 1 / sqrt(x) by the bit trick with one Newton step.
float fast_inverse_sqrt(float x);

}  // namespace quern::loom
