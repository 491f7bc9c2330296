// The particle manager: 10 ms steps with the 1 s cap, the 100 slots, and emitters deleted once
// stopped and empty with the last one moved in and stepped in the same pass.
#include <gtest/gtest.h>

#include <memory>

#include "src/quern/loom/gui/particle_manager.h"
#include "tests/support/recording_image.h"

namespace ql = quern::loom;

namespace {

// Only the lifetime is set; the emission stays 0, so these emitters have no particles of their own
// and how long they stay depends on their age.
ql::ParticleSettings lasting(float lifetime) {
  ql::ParticleSettings s;
  s.lifetime = lifetime;
  return s;
}

TEST(ParticleManagerTest, TimeIsSpentInTenMillisecondStepsAndLongGapsAreCut) {
  ql::ParticleManager manager;
  ql::ParticleEmitter* emitter = manager.spawn(nullptr, lasting(1000), 0, 0);
  ASSERT_NE(emitter, nullptr);
  // Half a step is held in the manager and reaches no emitter; the second half completes 0.01 and
  // runs one step.
  manager.update(0.005f);
  EXPECT_EQ(emitter->age(), 0.0f);
  manager.update(0.005f);
  EXPECT_FLOAT_EQ(emitter->age(), 0.01f);

  // The 5 seconds are cut to 1, which is 100 steps on top of the first: 1.01. The check is a near
  // one because a hundred float additions drift.
  manager.update(5);
  EXPECT_NEAR(emitter->age(), 1.01f, 1e-4);
  EXPECT_LT(manager.accumulated(), 0.01f);
}

TEST(ParticleManagerTest, SpawnFiresAnAdditiveEmitterWithTheGivenImageAndTheOffset) {
  // The manager hands its rate on to what it spawns: 50 a second becomes a step of 1 / 50 = 0.02.
  ql::ParticleManager manager(50);
  manager.set_offset(3, 4);
  ql::ParticleSettings s = lasting(-1);
  s.image = std::make_shared<test_support::RecordingImage>(2, 2, "settings");
  auto image = std::make_shared<test_support::RecordingImage>(2, 2, "given");
  ql::ParticleEmitter* emitter = manager.spawn(image, s, 7, 8);
  ASSERT_NE(emitter, nullptr);
  EXPECT_TRUE(emitter->additive());
  // The image passed to spawn wins over the one in the settings.
  EXPECT_EQ(emitter->settings().image, image);
  EXPECT_EQ(emitter->age(), ql::ParticleEmitter::kEndless);
  EXPECT_EQ(emitter->x(), 7.0f);
  // The previous place equals the spawn point, so the first births do not trail in from 0, 0.
  EXPECT_EQ(emitter->previous_y(), 8.0f);
  EXPECT_FLOAT_EQ(emitter->step(), 0.02f);
}

TEST(ParticleManagerTest, AHundredEmittersFillItAndRemovalMovesTheLastIntoTheSlot) {
  ql::ParticleManager manager;
  EXPECT_FALSE(manager.any());
  ql::ParticleEmitter* first = nullptr;
  ql::ParticleEmitter* last = nullptr;
  for (int i = 0; i < ql::ParticleManager::kMaxEmitters; ++i) {
    last = manager.spawn(nullptr, lasting(-1), 0, 0);
    ASSERT_NE(last, nullptr) << i;
    if (i == 0) first = last;
  }
  // With the slots used up spawn answers null, which a caller has to expect.
  EXPECT_EQ(manager.spawn(nullptr, lasting(-1), 0, 0), nullptr);
  EXPECT_EQ(manager.count(), 100);
  EXPECT_TRUE(manager.contains(first));

  manager.remove(first);
  EXPECT_EQ(manager.count(), 99);
  EXPECT_FALSE(manager.contains(first));
  // The last emitter fills the hole, so an index is not a lasting name for an emitter; the pointer
  // is, as long as the emitter lives.
  EXPECT_EQ(manager.emitter(0), last);
  EXPECT_NE(manager.spawn(nullptr, lasting(-1), 0, 0), nullptr);

  manager.clear();
  EXPECT_FALSE(manager.any());
  EXPECT_FALSE(manager.contains(last));
}

TEST(ParticleManagerTest, AStoppedEmptyEmitterGoesAndTheOneMovedInIsStillStepped) {
  ql::ParticleManager manager;
  manager.spawn(nullptr, lasting(0.005f), 0, 0);  // stops in its first step, with no particles
  ql::ParticleEmitter* second = manager.spawn(nullptr, lasting(1000), 0, 0);
  ql::ParticleEmitter* third = manager.spawn(nullptr, lasting(1000), 0, 0);
  // Stopped but with a particle still alive: it stays.
  ql::ParticleEmitter* lingering = manager.spawn(nullptr, lasting(0.005f), 0, 0);
  lingering->set_alive(1);
  lingering->particle(0).life = 1;

  // Exactly one step. Slot 0 stops and is removed, lingering moves in from slot 3, and the same
  // slot is visited again. The ages of 0.01 show that nobody was skipped or stepped twice.
  manager.update(0.01f);
  ASSERT_EQ(manager.count(), 3);
  EXPECT_EQ(manager.emitter(0), lingering);
  EXPECT_EQ(manager.emitter(1), second);
  EXPECT_EQ(manager.emitter(2), third);
  EXPECT_FLOAT_EQ(lingering->particle(0).age, 0.01f);
  EXPECT_FLOAT_EQ(second->age(), 0.01f);
  EXPECT_FLOAT_EQ(third->age(), 0.01f);
}

}  // namespace
