/*
 * Flies a particle emitter along an interpolated curve. The constructor reads the effect's data
 * and prepares the emitter, start sets the two ends, and each update moves the emitter on and
 * changes its particle settings by the time left. Once the flight time has passed, only the
 * motion's clock and the particles go on.
 */
#include "game/farm/effects_object.h"

#include <algorithm>

#include "game/farm/interpolator_manager.h"
#include "src/quern/loom/gui/particle_emitter.h"
#include "src/quern/loom/gui/static_particles.h"
#include "src/quern/loom/loom_property_holder.h"

namespace quern::fern_hollow {

EffectsObject::EffectsObject(const std::string& name)
    : motion_(new InterpolatorManager), particles_(new loom::StaticParticles), path_("root/effects/" + name),
      name_(name) {
  {
    loom::LoomPropertyHolder data(path_, true);
    time_ = data.property("time", 0.0f, nullptr);
    interpolator_k_ = data.property("interpolator_k", 0.0f, nullptr);
    part_path_ = data.property_text("part_path", "", nullptr);
  }
  using Vector2f = InterpolatorManager::Vector2f;
  motion_->set_start(Vector2f(0, 0));
  motion_->set_end(Vector2f(0, 0));
  motion_->set_duration(time_);
  motion_->set_curve(interpolator_k_);
  emitter_ = particles_->add_emitter(path_ + "/particles", math::Point2<int>(0, 0));
  motion_->build();
}

EffectsObject::~EffectsObject() = default;

void EffectsObject::start(const math::Point2<float>& from, const math::Point2<float>& to) {
  using Vector2f = InterpolatorManager::Vector2f;
  motion_->set_start(Vector2f(from.x, from.y));
  motion_->set_end(Vector2f(to.x, to.y));
  // The sizes are remembered here because update overwrites the emitter's own settings; scaling
  // those again each frame would compound the shrinking.
  if (emitter_) {
    emitter_->fire_at(from.x, from.y);
    start_size_ = emitter_->settings().size_start;
    end_size_ = emitter_->settings().size_end;
  }
  motion_->build();
  // The end lower on the screen decides the order: a flight from y 200 to y 350 gives 350, and a
  // draw order of 760.
  draw_key_ = static_cast<int32_t>(std::max(from.y, to.y));
}

void EffectsObject::update(float seconds) {
  motion_->advance(seconds);
  if (emitter_) emitter_->update(seconds);
  if (time_ < elapsed_) return;
  elapsed_ += seconds;
  const InterpolatorManager::Vector2f p = motion_->position_at(elapsed_);
  remaining_ = time_ - elapsed_;
  if (!emitter_) return;
  loom::ParticleSettings& settings = emitter_->settings();
  // The seconds left serve directly as the factor: in a flight of one second, a start size of 2 is
  // 1.5 after a quarter of a second.
  if (name_ == "product") {
    settings.size_start = start_size_ * remaining_;
    settings.size_end = end_size_ * remaining_;
  } else if (name_ == "water") {
    settings.gravity_max = remaining_;
  } else if (name_ == "prizes") {
    // The added 0.4 keeps prizes visible at the end, when the scaled part reaches zero.
    settings.size_start = start_size_ * remaining_ + 0.4f;
    settings.size_end = end_size_ * remaining_ + 0.4f;
  }
  emitter_->move_to(p.x, p.y, false);
}

void EffectsObject::draw(Loom::Graphics* g) {
  if (emitter_) emitter_->draw(g);
}

}  // namespace quern::fern_hollow
