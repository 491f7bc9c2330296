#pragma once
// Up to 100 particle emitters advanced together in 10 ms steps, each deleted once it has
// stopped and its last particle has died.
#include <memory>
#include <string>
#include <vector>

#include "q/math/point2.h"
#include "src/quern/loom/gui/particle_emitter.h"

namespace Loom {
class Graphics;
class Image;
}  // namespace Loom

namespace quern::loom {

class ParticleManager {
 public:
  static constexpr int kMaxEmitters = 100;
  static constexpr float kStep = 0.01f;
  // Longer gaps are cut to this.
  static constexpr float kMaxAccumulated = 1.0f;

  // The rate each new emitter gets: 0 steps them by the time they are given.
  explicit ParticleManager(float emitter_rate = 0);
  ~ParticleManager();
  ParticleManager(const ParticleManager&) = delete;
  ParticleManager& operator=(const ParticleManager&) = delete;

  // A new emitter fired at (x, y) drawing `image`, or null when 100 are held. It draws
  // additively.
  ParticleEmitter* spawn(const std::shared_ptr<Loom::Image>& image, const ParticleSettings& settings, float x,
                         float y);
  void update(float seconds);
  void draw(Loom::Graphics* g);
  bool contains(const ParticleEmitter* emitter) const;
  bool any() const { return count_ > 0; }
  int count() const { return count_; }
  ParticleEmitter* emitter(int slot) const { return emitters_[slot]; }
  void remove(ParticleEmitter* emitter);
  void clear();
  void set_offset(float x, float y);
  float accumulated() const { return accumulated_; }

 private:
  // Deletes the emitter in `slot` and moves the last one into it.
  void remove_at_(int slot);

  float accumulated_ = 0;
  float emitter_rate_;
  int count_ = 0;
  float offset_x_ = 0, offset_y_ = 0;
  ParticleEmitter* emitters_[kMaxEmitters] = {};
};

// Effects named by common-skin nodes: the node's "path" image and its "psi" definition. A node
// without an image starts nothing and gives null.
ParticleEmitter* spawn_from_skin(ParticleManager& manager, const std::string& node, float x, float y);
ParticleEmitter* spawn_from_skin(ParticleManager& manager, const std::string& node, const math::Point2<int>& at);
// At the node's own position.
ParticleEmitter* spawn_from_skin(ParticleManager& manager, const std::string& node);
// One read of the node, then one emitter at each position in order.
void spawn_from_skin(ParticleManager& manager, const std::string& node, const std::vector<math::Point2<int>>& at);

}  // namespace quern::loom
