/*
 * Feeds particle emitters into one manager, advances them and draws them, either on outside update
 * calls or from its own draw when auto update is on. Both routes go through update, which also
 * marks the control dirty.
 */
#include "src/quern/loom/gui/static_particles.h"

#include "framework/shell/widget_container.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/property_managers.h"

namespace quern::loom {

namespace {

// Shorter gaps wait for the next draw; longer ones are cut.
constexpr uint64_t kMinAutoStepMs = 5;
constexpr uint64_t kMaxAutoStepMs = 100;

}  // namespace

StaticParticles::StaticParticles() { set_mouse_transparent(true); }

StaticParticles::StaticParticles(Control* parent) : BasicStatic(parent, std::string(), kLangPropertyManagerId) {
  set_mouse_transparent(true);
}

StaticParticles::~StaticParticles() = default;

ParticleEmitter* StaticParticles::add_emitter(const std::string& node, const math::Point2<int>& at) {
  ScopeProfiler scope("quern::loom::StaticParticles::add_emitter");
  return spawn_from_skin(manager_, node, at);
}

ParticleEmitter* StaticParticles::add_emitter(const std::string& node, float x, float y) {
  ScopeProfiler scope("quern::loom::StaticParticles::add_emitter");
  return spawn_from_skin(manager_, node, x, y);
}

ParticleEmitter* StaticParticles::add_emitter(const std::shared_ptr<Loom::Image>& image,
                                              const ParticleSettings& settings, float x, float y) {
  return manager_.spawn(image, settings, x, y);
}

void StaticParticles::update(float seconds) {
  // Read before the step: if the last effect ends in it, one more redraw is still needed to clear
  // its picture.
  const bool had = manager_.any();
  manager_.update(seconds);
  if (had || manager_.any()) mark_dirty();
}

void StaticParticles::set_mouse_transparent(bool transparent) {
  Loom::FlagMasks& masks = widget()->mMasks;
  // Both masks are written on each call, so switching back leaves nothing of the earlier choice.
  masks.add = transparent ? 0 : Loom::kWidgetAllowMouse;
  masks.remove = transparent ? Loom::kWidgetAllowMouse : 0;
}

void StaticParticles::on_draw(Loom::Graphics* g) {
  if (auto_update_) {
    uint64_t ms = clock_.elapsed_ms();
    // A gap of 5 ms or less leaves the clock running, so short gaps add up: draws 3 ms apart step
    // on the second one with 6 ms. A 400 ms pause advances the effects by 0.1 s only.
    if (ms > kMinAutoStepMs) {
      if (ms > kMaxAutoStepMs) ms = kMaxAutoStepMs;
      update(ms / 1000.0f);
      clock_.restart(0);
    }
  }
  manager_.draw(g);
}

}  // namespace quern::loom
