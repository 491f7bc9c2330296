// The particle emitter: emission with its residue, fixed steps, deaths, the full pool, moving,
// the random draws in order and the packed colour of a drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/media/graphics.h"
#include "framework/shell/random.h"
#include "src/quern/loom/gui/particle_emitter.h"
#include "tests/support/recording_image.h"

namespace ql = quern::loom;

namespace {

// A lifetime of -1 keeps the emitter running until it is stopped, and a life of 10 outlasts the
// time these tests step through, so the alive count changes by births alone.
ql::ParticleSettings long_lived(int emission) {
  ql::ParticleSettings s;
  s.emission = emission;
  s.lifetime = -1;
  s.life_min = s.life_max = 10;
  return s;
}

TEST(ParticleEmitterTest, ConstructionLeavesItStoppedWithItsStepFromTheRate) {
  // A rate of 100 gives a step of 1 / 100 = 0.01, while a rate of 0 gives a step of 0, which means
  // each update uses the whole time it is handed.
  ql::ParticleEmitter fixed(long_lived(25), 100);
  EXPECT_EQ(fixed.age(), ql::ParticleEmitter::kStopped);
  EXPECT_FLOAT_EQ(fixed.step(), 0.01f);
  EXPECT_FALSE(fixed.additive());
  EXPECT_EQ(fixed.alive(), 0);
  EXPECT_EQ(ql::ParticleEmitter(long_lived(25), 0).step(), 0.0f);

  // Stopped, it emits nothing.
  fixed.update(1);
  EXPECT_EQ(fixed.alive(), 0);
}

TEST(ParticleEmitterTest, EmissionCarriesItsFractionToTheNextStep) {
  ql::ParticleEmitter emitter(long_lived(25), 0);
  emitter.fire_at(10, 20);
  EXPECT_EQ(emitter.age(), ql::ParticleEmitter::kEndless);
  emitter.update(0.1f);
  // 25 a second over 0.1 s is 2.5, so two are born and 0.5 is kept; the next update adds 2.5 to
  // that 0.5 and gives birth to three, five in all.
  EXPECT_EQ(emitter.alive(), 2);
  EXPECT_NEAR(emitter.emission_residue(), 0.5f, 1e-5);
  emitter.update(0.1f);
  EXPECT_EQ(emitter.alive(), 5);
  EXPECT_NEAR(emitter.emission_residue(), 0.0f, 1e-5);
}

TEST(ParticleEmitterTest, AFixedStepRunsOnceAndDropsTheRest) {
  ql::ParticleSettings s = long_lived(0);
  s.lifetime = 5;
  ql::ParticleEmitter emitter(s, 100);
  emitter.fire_at(0, 0);
  EXPECT_EQ(emitter.age(), 0.0f);
  // Half a step is only stored, so the age does not move yet.
  emitter.update(0.005f);
  EXPECT_EQ(emitter.age(), 0.0f);
  // The stored time is now 0.035, enough for three steps, yet one runs and the age ends at 0.01.
  // The residue must fall back below one step, or the backlog would be worked off in later
  // updates.
  emitter.update(0.03f);
  EXPECT_FLOAT_EQ(emitter.age(), 0.01f);
  EXPECT_LT(emitter.step_residue(), 0.01f);
  EXPECT_GE(emitter.step_residue(), 0.0f);

  // Past its lifetime the emitter stops.
  ql::ParticleEmitter brief(s, 0);
  // With a rate of 0 the 5 seconds pass in one step, and an age equal to the lifetime is already
  // enough to stop.
  brief.fire();
  brief.update(5);
  EXPECT_EQ(brief.age(), ql::ParticleEmitter::kStopped);
}

TEST(ParticleEmitterTest, AParticleDiesWhenItsAgeReachesItsLifeAndTheLastTakesItsPlace) {
  ql::ParticleEmitter emitter(long_lived(0), 0);
  // Opens three slots without any birth, so their fields can be set by hand. The emitter was never
  // fired, which shows that a stopped one still ages its particles.
  emitter.set_alive(3);
  // 0.25 is exact in binary, so the first age meets its life exactly and the test covers equality,
  // not just an age beyond the life.
  const float lives[3] = {0.25f, 1, 2};
  for (int i = 0; i < 3; ++i) {
    emitter.particle(i).life = lives[i];
    emitter.particle(i).x = emitter.particle(i).y = float(10 * (i + 1));
  }
  emitter.update(0.25f);
  // Slot 0 dies and the particle of life 2 is copied there from slot 2, so the order becomes 2, 1.
  // The index must not advance after the copy, or the moved particle would miss this step.
  ASSERT_EQ(emitter.alive(), 2);
  EXPECT_EQ(emitter.particle(0).life, 2.0f);
  EXPECT_EQ(emitter.particle(1).life, 1.0f);
  // The one copied over the dead was stepped in the same pass.
  EXPECT_EQ(emitter.particle(0).age, 0.25f);
}

TEST(ParticleEmitterTest, NoBirthWithTheWholePoolAlive) {
  ql::ParticleEmitter emitter(long_lived(100000), 0);
  emitter.fire();
  // 100000 a second for 0.001 s asks for 100 births, which still fit; the next full second asks
  // for far more than the pool has left and fills it exactly.
  emitter.update(0.001f);
  EXPECT_EQ(emitter.alive(), 100);
  emitter.update(1);
  EXPECT_EQ(emitter.alive(), ql::ParticleEmitter::kMaxParticles);
  emitter.update(1);
  EXPECT_EQ(emitter.alive(), ql::ParticleEmitter::kMaxParticles);
}

TEST(ParticleEmitterTest, MovingJumpsWhenStoppedTrailsWhenRunningAndCanCarryTheParticles) {
  ql::ParticleEmitter emitter(long_lived(0), 0);
  // A stopped emitter takes the new place as its previous one too, so the first births do not
  // spread along a line from where it used to stand.
  emitter.move_to(50, 60, false);
  EXPECT_EQ(emitter.previous_x(), 50.0f);
  EXPECT_EQ(emitter.previous_y(), 60.0f);

  emitter.fire();
  // Once running, the previous place stays at 50, 60 while the current one moves on, and births
  // are spread between the two.
  emitter.move_to(70, 90, false);
  EXPECT_EQ(emitter.previous_x(), 50.0f);
  EXPECT_EQ(emitter.previous_y(), 60.0f);
  EXPECT_EQ(emitter.x(), 70.0f);

  emitter.set_alive(1);
  emitter.particle(0).x = 1;
  emitter.particle(0).y = 2;
  // The move from 70, 90 to 80, 80 is a shift of 10, -10. The particle goes from 1, 2 to 11, -8,
  // and the previous place from 50, 60 to 60, 50, so the trail keeps its length.
  emitter.move_to(80, 80, true);
  EXPECT_EQ(emitter.particle(0).x, 11.0f);
  EXPECT_EQ(emitter.particle(0).y, -8.0f);
  EXPECT_EQ(emitter.previous_x(), 60.0f);
  EXPECT_EQ(emitter.previous_y(), 50.0f);
}

// The draws of one birth, in order, from the seeded twister.
TEST(ParticleEmitterTest, ABirthDrawsItsRandomNumbersInOrder) {
  // Nearly every pair of limits differs, so a draw made out of turn gives a value that fails its
  // check.
  ql::ParticleSettings s;
  // One a second, updated by one second below, gives exactly one birth.
  s.emission = 1;
  s.lifetime = -1;
  s.life_min = 1, s.life_max = 3;
  s.direction = 0.5f, s.spread = 0.2f;
  s.speed_min = 1, s.speed_max = 2;
  s.gravity_min = 3, s.gravity_max = 4;
  s.radial_min = 5, s.radial_max = 6;
  s.tangential_min = 7, s.tangential_max = 8;
  s.size_start = 1, s.size_end = 2, s.size_variation = 0.5f;
  s.spin_start = 0, s.spin_end = 4, s.spin_variation = 1;
  for (int c = 0; c < 4; ++c) s.color_start[c] = 0.25f * c, s.color_end[c] = 1;
  s.color_variation = 1, s.alpha_variation = 0.5f;

  Loom::SeededRandomGuard guard;
  Loom::SeedRandom(1234);
  ql::ParticleEmitter emitter(s, 0);
  emitter.fire_at(100, 100);
  // Moving after the firing leaves 100, 100 as the previous place and 110, 100 as the current one,
  // a path 10 long for the birth to fall on.
  emitter.move_to(110, 100, false);
  emitter.update(1);
  ASSERT_EQ(emitter.alive(), 1);
  const ql::Particle& p = emitter.particle(0);

  // The same seed again replays the numbers the birth consumed, so from here on each call of r
  // must stand in the emitter's own order.
  Loom::SeedRandom(1234);
  auto r = ql::particle_random;
  const float life = r(1, 3);
  const float along = r(0, 1);
  const float dx = r(-2, 2), dy = r(-2, 2);
  // A quarter turn is taken off the direction, so direction 0 would give a velocity of 0, -speed.
  // The spread is centred: 0 to 0.2 less 0.1 is at most 0.1 to either side.
  const float angle = 0.5f - 1.5707964f + r(0, 0.2f) - 0.1f;
  const float speed = r(1, 2);
  EXPECT_EQ(p.life, life);
  EXPECT_EQ(p.x, 100 + along * 10 + dx);
  EXPECT_EQ(p.y, 100.0f + dy);
  EXPECT_FLOAT_EQ(p.vx, std::cos(angle) * speed);
  EXPECT_FLOAT_EQ(p.vy, std::sin(angle) * speed);
  // From here the draws are made inside the checks, so these lines cannot be reordered or dropped
  // without shifting the numbers of those after them.
  EXPECT_EQ(p.gravity, r(3, 4));
  EXPECT_EQ(p.radial, r(5, 6));
  EXPECT_EQ(p.tangential, r(7, 8));
  // The upper limit is the start plus the variation's share of the way to the end: 1 + (2 - 1) *
  // 0.5 = 1.5. Spin and colour follow the same rule, and alpha gives 0.75 + 0.25 * 0.5 = 0.875.
  EXPECT_EQ(p.size, r(1, 1.5f));
  EXPECT_FLOAT_EQ(p.size_delta, (2 - p.size) / life);
  EXPECT_EQ(p.spin, r(0, 4));
  EXPECT_EQ(p.red, r(0, 1));
  EXPECT_EQ(p.green, r(0.25f, 1));
  EXPECT_EQ(p.blue, r(0.5f, 1));
  EXPECT_EQ(p.alpha, r(0.75f, 0.875f));
  EXPECT_FLOAT_EQ(p.alpha_delta, (1 - p.alpha) / life);
  // The newborn is not stepped in the update that made it, which is also why its place above is
  // still the place of birth.
  EXPECT_EQ(p.age, 0.0f);
}

TEST(ParticleEmitterTest, TheRandomRangeUsesTheRemainderOf32767) {
  Loom::SeededRandomGuard guard;
  Loom::SeedRandom(99);
  std::vector<int> raw;
  for (int i = 0; i < 4; ++i) raw.push_back(Loom::Rand());
  Loom::SeedRandom(99);
  // The remainder runs from 0 to 32766, so the fraction stays below 1: the lower limit -2 can be
  // drawn, the upper limit 6 cannot.
  for (int value : raw)
    EXPECT_EQ(ql::particle_random(-2, 6), static_cast<float>(-2 + 8 * ((value % 32767) / 32767.0)));
  // One Newton step from the bit trick, with its 0.4999: not quite a half.
  EXPECT_FLOAT_EQ(ql::fast_inverse_sqrt(4), 0.49919868f);
}

// Records the colour, mode and place of each image drawn.
class ColourImage : public test_support::RecordingImage {
 public:
  // Each of the four drawing hooks below writes to the same list, so the checks hold whichever of
  // them the graphics context picks for a particle's scale and spin.
  ColourImage() : RecordingImage(200, 200, "screen") {}
  void BlitF(Image*, float x, float y, const Loom::Rect&, const Loom::Rect&, const Loom::Color& c, int mode) override {
    drawn.push_back({c, mode, x, y});
  }
  void BlitMatrix(Image*, float x, float y, const Loom::Matrix3&, const Loom::Rect&, const Loom::Color& c, int mode,
                  const Loom::Rect&, bool) override {
    drawn.push_back({c, mode, x, y});
  }
  void BlitRotated(Image*, float x, float y, const Loom::Rect&, const Loom::Rect&, const Loom::Color& c, int mode,
                   double, float, float) override {
    drawn.push_back({c, mode, x, y});
  }
  void BlitStretched(Image*, const Loom::Rect& d, const Loom::Rect&, const Loom::Rect&, const Loom::Color& c, int mode,
                     bool) override {
    drawn.push_back({c, mode, float(d.mX), float(d.mY)});
  }
  struct Drawn {
    Loom::Color color;
    int mode;
    float x, y;
  };
  std::vector<Drawn> drawn;
};

TEST(ParticleEmitterTest, AChannelPastOneCarriesIntoTheNextByteAndTheContextIsRestored) {
  ColourImage screen;
  Loom::Graphics g(&screen);
  const Loom::Color before(1, 2, 3, 4);
  g.SetColor(before);

  ql::ParticleSettings s;
  s.image = std::make_shared<test_support::RecordingImage>(8, 8, "spark");
  ql::ParticleEmitter emitter(s, 0);
  emitter.set_additive(true);
  emitter.set_draw_offset(5, 6);
  emitter.set_alive(2);
  ql::Particle& hot = emitter.particle(0);
  hot.red = 1.2f, hot.green = 0.5f, hot.blue = 0, hot.alpha = 0.5f;
  hot.size = 1, hot.x = 10, hot.y = 20;
  ql::Particle& plain = emitter.particle(1);
  plain.red = 1, plain.green = 1, plain.blue = 1, plain.alpha = 1, plain.size = 2;

  emitter.draw(&g);
  ASSERT_EQ(screen.drawn.size(), 2u);
  // 306 red and 127 alpha: red keeps 50 and the carry makes alpha 128.
  EXPECT_EQ(screen.drawn[0].color.mRed, 50);
  EXPECT_EQ(screen.drawn[0].color.mGreen, 127);
  EXPECT_EQ(screen.drawn[0].color.mBlue, 0);
  EXPECT_EQ(screen.drawn[0].color.mAlpha, 128);
  EXPECT_EQ(screen.drawn[0].mode, 1);
  EXPECT_EQ(screen.drawn[1].color.mRed, 255);
  EXPECT_EQ(screen.drawn[1].color.mAlpha, 255);
  EXPECT_EQ(g.GetDrawMode(), 0);
  EXPECT_FALSE(g.GetTintImages());
  EXPECT_EQ(g.GetColor().mRed, before.mRed);
  EXPECT_EQ(g.GetColor().mAlpha, before.mAlpha);

  // A normal emitter draws a context left additive in the normal mode, then gives it back.
  emitter.set_additive(false);
  g.SetDrawMode(1);
  emitter.draw(&g);
  // The list still holds the two drawings of the first pass, so index 2 is the first particle of
  // the second pass.
  EXPECT_EQ(screen.drawn[2].mode, 0);
  EXPECT_EQ(g.GetDrawMode(), 1);
}

}  // namespace
