#pragma once
// A control that only shows particle effects: mouse input passes through it, and it can
// advance its effects by wall-clock time from its own drawing.
#include <string>

#include "q/math/point2.h"
#include "q/stopwatch.h"
#include "src/quern/loom/gui/particle_manager.h"
#include "src/quern/loom/gui/statics.h"

namespace quern::loom {

class StaticParticles : public BasicStatic {
 public:
  StaticParticles();
  explicit StaticParticles(Control* parent);
  ~StaticParticles() override;

  ParticleEmitter* add_emitter(const std::string& node, const math::Point2<int>& at);
  ParticleEmitter* add_emitter(const std::string& node, float x, float y);
  ParticleEmitter* add_emitter(const std::shared_ptr<Loom::Image>& image, const ParticleSettings& settings, float x,
                               float y);
  // Advances the effects; the control is redrawn while any exist or existed before.
  void update(float seconds);
  bool contains(const ParticleEmitter* emitter) const { return manager_.contains(emitter); }
  void clear() { manager_.clear(); }
  void set_auto_update(bool on) { auto_update_ = on; }
  // True lets mouse input through to what lies below.
  void set_mouse_transparent(bool transparent);
  ParticleManager& manager() { return manager_; }

  void on_draw(Loom::Graphics* g) override;

 private:
  ParticleManager manager_{0};
  bool auto_update_ = false;
  Stopwatch clock_;
};

}  // namespace quern::loom
