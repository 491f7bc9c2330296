#pragma once
// A short particle effect flying along a curve from one point of the field to another: its
// emitter follows the curve, leaving the particles already out behind. After the flight it
// stays at the end while its particles die out.
#include <cstdint>
#include <string>

#include "game/farm/visual_object.h"
#include "q/io/ptr.h"
#include "q/math/point2.h"

namespace quern::loom {
class ParticleEmitter;
class StaticParticles;
}  // namespace quern::loom

namespace quern::fern_hollow {

class InterpolatorManager;

class EffectsObject : public VisualObject {
 public:
  // The data of "root/effects/" + name on the common manager, and the particle definition of
  // that node's "particles".
  explicit EffectsObject(const std::string& name);
  ~EffectsObject() override;
  EffectsObject(const EffectsObject&) = delete;
  EffectsObject& operator=(const EffectsObject&) = delete;

  // Drawn over the field objects whose feet lie less than 410 pixels below its lower end.
  int draw_order() override { return draw_key_ + 410; }
  void update(float seconds) override;
  void draw(Loom::Graphics* g) override;

  void start(const math::Point2<float>& from, const math::Point2<float>& to);

  const std::string& name() const { return name_; }
  float time() const { return time_; }
  float elapsed() const { return elapsed_; }
  float remaining() const { return remaining_; }
  float interpolator_k() const { return interpolator_k_; }
  const std::string& part_path() const { return part_path_; }
  // Null when the effect's node has no particle definition.
  loom::ParticleEmitter* emitter() const { return emitter_; }
  InterpolatorManager& motion() const { return *motion_; }

 private:
  Ptr<InterpolatorManager> motion_;
  Ptr<loom::StaticParticles> particles_;
  float time_ = 0;
  float elapsed_ = 0;
  float interpolator_k_ = 0;
  int32_t draw_key_ = 0;
  std::string part_path_;
  std::string path_;
  std::string name_;
  loom::ParticleEmitter* emitter_ = nullptr;
  float start_size_ = 0;
  float end_size_ = 0;
  float remaining_ = 0;
};

}  // namespace quern::fern_hollow
