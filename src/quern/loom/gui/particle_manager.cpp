/*
 * Owns a set of emitters and drives them in fixed steps, so that their motion, which is counted
 * per step, does not depend on the frame rate. The first count_ slots are filled and the rest are
 * null; removal fills the gap with the last emitter, so slots and drawing order can change. The
 * skin functions look up an image and settings by node and pass them to spawn. A pointer from
 * spawn stays owned by the manager and dies when the effect ends in update, or through remove or
 * clear.
 */
#include "src/quern/loom/gui/particle_manager.h"

#include "src/quern/loom/gui/skin.h"

namespace quern::loom {

ParticleManager::ParticleManager(float emitter_rate) : emitter_rate_(emitter_rate) {}

ParticleManager::~ParticleManager() { clear(); }

ParticleEmitter* ParticleManager::spawn(const std::shared_ptr<Loom::Image>& image, const ParticleSettings& settings,
                                        float x, float y) {
  // The check comes before the allocation, so a full manager leaves everything as it was.
  if (count_ >= kMaxEmitters) return nullptr;
  ParticleSettings with_image = settings;
  with_image.image = image;
  auto* emitter = new ParticleEmitter(with_image, emitter_rate_);
  emitters_[count_] = emitter;
  // Every effect is additive; the flag never came from anything a caller could choose.
  emitter->set_additive(true);
  emitter->fire_at(x, y);
  // An emitter spawned after set_offset takes the stored offset here; those already held got it
  // from set_offset itself.
  emitter->set_draw_offset(offset_x_, offset_y_);
  ++count_;
  return emitter;
}

void ParticleManager::update(float seconds) {
  // A call with 0.025 runs two steps and keeps about 0.005 for the next one. The cut below bounds
  // the catch-up after a long pause to about 100 steps.
  accumulated_ += seconds;
  if (accumulated_ > kMaxAccumulated) accumulated_ = kMaxAccumulated;
  while (accumulated_ >= kStep) {
    accumulated_ -= kStep;
    for (int slot = 0; slot < count_;) {
      ParticleEmitter* emitter = emitters_[slot];
      emitter->update(kStep);
      // A stopped emitter is kept while particles remain, so that they can finish their lives.
      if (emitter->age() == ParticleEmitter::kStopped && emitter->alive() == 0) {
        // The last one moves into this slot and is processed in this step too.
        remove_at_(slot);
        continue;
      }
      ++slot;
    }
  }
}

void ParticleManager::draw(Loom::Graphics* g) {
  for (int slot = 0; slot < count_; ++slot) emitters_[slot]->draw(g);
}

// Compares addresses without reading through the pointer, so it can be asked about an emitter that
// is already deleted.
bool ParticleManager::contains(const ParticleEmitter* emitter) const {
  for (int slot = 0; slot < count_; ++slot)
    if (emitters_[slot] == emitter) return true;
  return false;
}

// A pointer the manager does not hold is ignored.
void ParticleManager::remove(ParticleEmitter* emitter) {
  for (int slot = 0; slot < count_; ++slot)
    if (emitters_[slot] == emitter) {
      remove_at_(slot);
      return;
    }
}

void ParticleManager::remove_at_(int slot) {
  delete emitters_[slot];
  --count_;
  // When the slot is the last one this copies the pointer onto itself, and the next line clears
  // it.
  emitters_[slot] = emitters_[count_];
  emitters_[count_] = nullptr;
}

void ParticleManager::clear() {
  for (int slot = 0; slot < count_; ++slot) {
    delete emitters_[slot];
    emitters_[slot] = nullptr;
  }
  count_ = 0;
}

void ParticleManager::set_offset(float x, float y) {
  offset_x_ = x;
  offset_y_ = y;
  for (int slot = 0; slot < count_; ++slot) emitters_[slot]->set_draw_offset(x, y);
}

ParticleEmitter* spawn_from_skin(ParticleManager& manager, const std::string& node, float x, float y) {
  Skin& skin = common_skin();
  // The image is checked first, so a node without one never has its settings read.
  std::shared_ptr<Loom::Image> image = skin.image_at(node);
  if (!image) return nullptr;
  return manager.spawn(image, skin.particle_settings(node), x, y);
}

ParticleEmitter* spawn_from_skin(ParticleManager& manager, const std::string& node, const math::Point2<int>& at) {
  return spawn_from_skin(manager, node, float(at.x), float(at.y));
}

ParticleEmitter* spawn_from_skin(ParticleManager& manager, const std::string& node) {
  return spawn_from_skin(manager, node, common_skin().position(node));
}

void spawn_from_skin(ParticleManager& manager, const std::string& node, const std::vector<math::Point2<int>>& at) {
  Skin& skin = common_skin();
  std::shared_ptr<Loom::Image> image = skin.image_at(node);
  if (!image) return;
  const ParticleSettings settings = skin.particle_settings(node);
  // Once the manager is full, the remaining positions start nothing.
  for (const math::Point2<int>& p : at) manager.spawn(image, settings, float(p.x), float(p.y));
}

}  // namespace quern::loom
