// The particles control: effects started from common-skin nodes, the redraw requests of its
// update, and the wall-clock advance from its own draw.
#include "src/quern/loom/gui/static_particles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/media/graphics.h"
#include "framework/shell/app_services.h"
#include "framework/shell/widget_container.h"
#include "platform/clock.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "support/recording_image.h"
#include "tests/quern/loom/controls/one_image_files.h"
#include "tests/quern/loom/editor/editor_fixture.h"
#include "tests/quern/loom/gui/resource_shelf.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
using quern::math::Point2;

// Sets up a common skin whose nodes name a particle definition on disk and, for one of them, an
// image served from memory. The skin file, the data folder and the resource manager factory are
// settings outside the fixture, so TearDown resets each.
class StaticParticlesTest : public editor_test::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    std::filesystem::create_directories(folder / "fx");
    // Without the variable the fixture file is looked up from the working directory; copy_file
    // throws if it is not there.
    const char* root = std::getenv("FH_SOURCE_DIR");
    std::filesystem::copy_file(std::string(root ? root : ".") + "/tests/fixtures/particles/sparkle.psi",
                               folder / "fx/sparkle.psi");
    ql::set_common_skin_file(xml_test::write_bytes(folder / "common_skin.xml", R"(<root>
  <sparkle path="fx/spark.png" psi="fx/sparkle.psi" position="30,40"/>
  <dark psi="fx/sparkle.psi"/>
</root>)").c_str());
    // Must be set before CreateResourceManager, which uses it to build the manager. The lambda
    // captures this, so it must not outlive the fixture; TearDown clears it.
    Loom::GetAppServiceFactories().makersResourceManager = [this] {
      return std::make_unique<OneImageFiles>(folder / "fx/spark.png", spark);
    };
    app->CreateResourceManager();
    saved_data_folder = ql::data_folder();
    ql::set_data_folder(folder.path() + "/");
    // Comes last, once the skin file, the resource manager and the data folder are in place.
    ql::create_common_skin(&shelf);
  }
  void TearDown() override {
    ql::delete_common_skin();
    ql::set_common_skin_file("");
    ql::set_data_folder(saved_data_folder);
    app->DeleteResourceManager();
    Loom::GetAppServiceFactories().makersResourceManager = nullptr;
    EditorTest::TearDown();
  }

  // The tests compare this very pointer, which shows that the skin's path led to this image and
  // not to a copy.
  std::shared_ptr<test_support::RecordingImage> spark = std::make_shared<test_support::RecordingImage>(4, 4, "spark");
  test_support::ResourceShelf shelf;
  std::string saved_data_folder;
};

ql::ParticleSettings lasting() {
  ql::ParticleSettings s;
  // Far longer than the time the clock test advances, so the effect cannot end midway.
  s.lifetime = 1000;
  return s;
}

TEST_F(StaticParticlesTest, MouseInputPassesThroughUnlessAskedOtherwise) {
  ql::Control frame;
  ql::StaticParticles particles(&frame);
  EXPECT_EQ(particles.parent(), &frame);
  EXPECT_EQ(particles.widget()->mMasks.remove, Loom::kWidgetAllowMouse);
  EXPECT_EQ(particles.widget()->mMasks.add, 0);
  // One flag moves between the two masks: by default it is in the set to remove, and after this
  // call in the set to add.
  particles.set_mouse_transparent(false);
  EXPECT_EQ(particles.widget()->mMasks.add, Loom::kWidgetAllowMouse);
  EXPECT_EQ(particles.widget()->mMasks.remove, 0);
}

TEST_F(StaticParticlesTest, SkinNodesStartAdditiveEffectsWithTheirImageAndScaledDefinition) {
  ql::StaticParticles particles;
  ql::ParticleEmitter* at_point = particles.add_emitter("root/sparkle", Point2<int>(5, 6));
  ASSERT_NE(at_point, nullptr);
  EXPECT_EQ(at_point->settings().image, spark);
  EXPECT_TRUE(at_point->additive());
  EXPECT_EQ(at_point->settings().emission, 25);
  EXPECT_EQ(at_point->settings().speed_max, 2.0f);
  EXPECT_EQ(at_point->x(), 5.0f);
  EXPECT_EQ(at_point->y(), 6.0f);
  EXPECT_EQ(particles.add_emitter("root/sparkle", 7.5f, 8)->x(), 7.5f);
  // No point is given, so the node's own position, 30,40, is used.
  ql::ParticleEmitter* own = ql::spawn_from_skin(particles.manager(), "root/sparkle");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->x(), 30.0f);
  EXPECT_EQ(own->y(), 40.0f);

  ql::spawn_from_skin(particles.manager(), "root/sparkle", std::vector<Point2<int>>{{1, 2}, {3, 4}});
  // Two from the control, one at the node's position and one for each of the two points make 5;
  // the last two sit at indexes 3 and 4.
  ASSERT_EQ(particles.manager().count(), 5);
  EXPECT_EQ(particles.manager().emitter(3)->x(), 1.0f);
  EXPECT_EQ(particles.manager().emitter(4)->y(), 4.0f);
  EXPECT_EQ(particles.manager().emitter(4)->settings().image, spark);

  // A node without an image starts nothing.
  EXPECT_EQ(particles.add_emitter("root/dark", Point2<int>(0, 0)), nullptr);
  ql::spawn_from_skin(particles.manager(), "root/dark", std::vector<Point2<int>>{{1, 2}});
  EXPECT_EQ(particles.manager().count(), 5);

  EXPECT_TRUE(particles.contains(own));
  particles.clear();
  EXPECT_FALSE(particles.contains(own));
}

TEST_F(StaticParticlesTest, AnUpdateAsksForARedrawWhileEffectsExistOrJustWent) {
  ql::StaticParticles particles;
  widgets().AddWidget(particles.widget());
  particles.widget()->mDirty = false;
  particles.update(0.5f);
  EXPECT_FALSE(particles.widget()->mDirty);

  ql::ParticleSettings brief;
  // Shorter than the 0.01 step below, so the effect ends within that one update: the manager is
  // empty afterwards, yet a redraw is still asked for.
  brief.lifetime = 0.005f;
  particles.add_emitter(nullptr, brief, 0, 0);
  particles.update(0.01f);
  EXPECT_FALSE(particles.manager().any());
  EXPECT_TRUE(particles.widget()->mDirty);
  widgets().RemoveWidget(particles.widget());
}

TEST_F(StaticParticlesTest, ItsOwnDrawAdvancesByTheClockFromSixMillisecondsToAHundred) {
  // Declared before the control, so the control sees virtual time from its creation to its end.
  platform::clock::VirtualScope clock(1000);
  ql::StaticParticles particles;
  ql::ParticleEmitter* emitter = particles.add_emitter(nullptr, lasting(), 0, 0);
  test_support::RecordingImage screen(64, 64, "screen");
  Loom::Graphics g(&screen);

  particles.set_auto_update(true);
  platform::clock::advance_ms(3);
  particles.on_draw(&g);
  EXPECT_EQ(particles.manager().accumulated(), 0.0f);
  // The 3 ms were kept: 6 in all now reach the effects.
  platform::clock::advance_ms(3);
  particles.on_draw(&g);
  EXPECT_NEAR(particles.manager().accumulated(), 0.006f, 1e-6);
  // The 6 ms wait in the manager's accumulator; the effect itself has not aged yet.
  EXPECT_EQ(emitter->age(), 0.0f);

  platform::clock::advance_ms(250);
  particles.on_draw(&g);
  // The 250 ms count as 100. With the 6 ms held back that makes 0.106 s, of which 0.1 reaches the
  // effect and 0.006 stays.
  EXPECT_NEAR(emitter->age(), 0.1f, 1e-5);
  EXPECT_NEAR(particles.manager().accumulated(), 0.006f, 1e-5);

  // Off, the draw only draws.
  particles.set_auto_update(false);
  platform::clock::advance_ms(50);
  particles.on_draw(&g);
  EXPECT_NEAR(emitter->age(), 0.1f, 1e-5);
}

}  // namespace
}  // namespace control_test
