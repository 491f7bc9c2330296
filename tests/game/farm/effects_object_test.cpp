// Effects flying along their curve: the data of their node, the emitter of its particle
// definition, the steps that move the emitter and the kinds that reshape its particles.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/media/graphics.h"
#include "framework/media/resource_manager.h"
#include "game/farm/effects_object.h"
#include "game/farm/interpolator_manager.h"
#include "game/support/game_harness.h"
#include "quern/quern_test_support.h"
#include "src/quern/loom/gui/particle_emitter.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using quern::math::Point2;

// The particle definition of the fixture skin's effects: endless, 20 a second, sizes 2 to 4,
// gravity up to 3 (stored a hundred times larger).
std::string drop_definition() {
  // Everything not set below stays zero. The size must be the full definition size, since the
  // fields are placed at fixed offsets up to byte 100.
  std::string bytes(ql::kParticleDefinitionSize, '\0');
  // Copies exactly four bytes, so only four-byte values may be passed. Going through memcpy stores
  // integers and floats alike without an aligned pointer into the string.
  const auto put = [&bytes](size_t at, const void* value) { std::memcpy(&bytes[at], value, 4); };
  const int32_t emission = 20;
  const float lifetime = -1, life = 2, gravity = 300, size_start = 2, size_end = 4, alpha = 1;
  put(4, &emission);
  put(8, &lifetime);
  put(12, &life);
  put(16, &life);
  // Stored as 300 and read back as 3 in the emitter's settings.
  put(44, &gravity);
  put(64, &size_start);
  put(68, &size_end);
  put(100, &alpha);
  return bytes;
}

// The definition is written and the skin file named before the skin is created, and the skin lives
// until the destructor body runs, while the resources and the harness still exist.
class EffectsObjectTest : public ::testing::Test {
 protected:
  EffectsObjectTest() : resources(&harness.app()) {
    quern_test::write_bytes(harness.root() + "/data/effects/drop.psi", drop_definition());
    ql::set_common_skin_file("xml/effects_skin.xml");
    ql::create_common_skin(&resources);
  }
  ~EffectsObjectTest() override {
    ql::delete_common_skin();
    // The file name is kept outside the fixture, so it is emptied for the tests that follow.
    ql::set_common_skin_file("");
  }

  game_test::GameHarness harness;
  // Takes the harness's app in its constructor and must therefore stay declared after the harness.
  Loom::ResourceManager resources;
};

TEST_F(EffectsObjectTest, TheEmitterFollowsTheCurveUntilTheFirstStepPastTheTime) {
  fh::EffectsObject water("water");
  EXPECT_EQ(water.time(), 1.0f);
  EXPECT_EQ(water.interpolator_k(), 50);
  EXPECT_EQ(water.part_path(), "effects/water");
  ASSERT_TRUE(water.emitter());
  water.start(Point2<float>(100, 300), Point2<float>(400, 200));
  // The draw order is the start's y plus 410: 300 gives 710 here, and 500 gives 910 for the dry
  // effect below.
  EXPECT_EQ(water.draw_order(), 710);
  EXPECT_EQ(water.emitter()->x(), 100);
  EXPECT_EQ(water.emitter()->y(), 300);
  EXPECT_EQ(water.motion().position_at(0.5f).y, 200) << "the midpoint (250, 250) lifted by 50";

  // Quarter steps are exact in binary, so the values can be compared for equality. Reaching 1.0 is
  // not yet the end: the step to 1.25 still counts, and the last row repeats because a finished
  // effect no longer advances.
  const struct {
    float elapsed, remaining;
  } steps[] = {{0.25f, 0.75f}, {0.5f, 0.5f}, {0.75f, 0.25f}, {1.0f, 0}, {1.25f, -0.25f}, {1.25f, -0.25f}};
  EXPECT_EQ(water.emitter()->settings().gravity_max, 3);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.elapsed);
    water.update(0.25f);
    EXPECT_EQ(water.elapsed(), step.elapsed);
    EXPECT_EQ(water.remaining(), step.remaining);
    const auto p = water.motion().position_at(step.elapsed);
    EXPECT_EQ(water.emitter()->x(), p.x);
    EXPECT_EQ(water.emitter()->y(), p.y);
    // The bound becomes the remaining time itself, not a share of the defined 3: after the first
    // step it is 0.75 and not 2.25. It goes below zero with the last step.
    EXPECT_EQ(water.emitter()->settings().gravity_max, step.remaining) << "the gravity bound falls with the time";
  }
  EXPECT_TRUE(water.motion().finished());
  EXPECT_GT(water.emitter()->alive(), 0) << "the particles live on";
}

// With 0.75 of the time left, "product" scales the sizes 2 and 4 to 1.5 and 3, and "prizes" adds
// 0.4 to each of these. "water" changes only the gravity bound, and "sparkle" keeps its
// definition.
TEST_F(EffectsObjectTest, TheKindDecidesWhatTheRemainingTimeChanges) {
  const struct {
    const char* name;
    float size_start, size_end, gravity_max;
  } kinds[] = {
      {"product", 2 * 0.75f, 4 * 0.75f, 3},
      {"prizes", 2 * 0.75f + 0.4f, 4 * 0.75f + 0.4f, 3},
      {"water", 2, 4, 0.75f},
      {"sparkle", 2, 4, 3},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    fh::EffectsObject effect(kind.name);
    ASSERT_TRUE(effect.emitter());
    effect.start(Point2<float>(0, 0), Point2<float>(100, 0));
    effect.update(0.25f);
    EXPECT_EQ(effect.emitter()->settings().size_start, kind.size_start);
    EXPECT_EQ(effect.emitter()->settings().size_end, kind.size_end);
    EXPECT_EQ(effect.emitter()->settings().gravity_max, kind.gravity_max);
  }
}

TEST_F(EffectsObjectTest, AnEffectOfNoTimeMovesOnceAndIsOverFromTheSecondStep) {
  fh::EffectsObject flash("flash");
  EXPECT_EQ(flash.time(), 0);
  flash.start(Point2<float>(10, 20), Point2<float>(30, 40));
  flash.update(0.1f);
  EXPECT_EQ(flash.emitter()->x(), 30);
  EXPECT_EQ(flash.emitter()->y(), 40);
  EXPECT_EQ(flash.remaining(), -0.1f);
  // Moving the emitter away by hand makes a further move visible: had the second update placed it
  // again, x would be back at 30.
  flash.emitter()->move_to(0, 0, false);
  flash.update(0.1f);
  EXPECT_EQ(flash.emitter()->x(), 0) << "not moved again";
  EXPECT_EQ(flash.elapsed(), 0.1f);
}

TEST_F(EffectsObjectTest, WithoutDataOrParticlesAnEffectOnlyRunsItsCurve) {
  fh::EffectsObject missing("missing");
  EXPECT_EQ(missing.time(), 0) << "no node";
  EXPECT_EQ(missing.interpolator_k(), 0);
  EXPECT_EQ(missing.part_path(), "");
  EXPECT_FALSE(missing.emitter());

  // This effect has a node, so its time and curve work, but no emitter. Starting, updating and
  // drawing must all cope with that.
  fh::EffectsObject dry("dry");
  EXPECT_EQ(dry.time(), 1);
  EXPECT_FALSE(dry.emitter()) << "no particle definition";
  dry.start(Point2<float>(10, 500), Point2<float>(90, 100));
  EXPECT_EQ(dry.draw_order(), 910);
  dry.update(0.5f);
  EXPECT_EQ(dry.motion().time(), 0.5f);
  EXPECT_EQ(dry.remaining(), 0.5f);
  {
    Loom::Graphics g(&harness.frame());
    dry.draw(&g);
  }
  // The assertion stops at the first drawn pixel instead of reporting up to 480000 failures.
  for (int i = 0; i < 800 * 600; ++i) ASSERT_EQ(harness.frame().GetBits()[i], 0u);
}

}  // namespace
