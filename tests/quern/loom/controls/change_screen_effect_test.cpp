// The change-screen cover installed in a loom screen system: which requests wait for it, its four
// states with the system paused around the held change, its progress, the temporary settings,
// where the cover control lies, and what it draws.
#include "src/quern/loom/gui/change_screen_effect.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <memory>
#include <string>

#include "animation/animation_playback.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/raster/triangle_rasterizer.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "tests/animation/described_animation.h"
#include "tests/quern/loom/controls/recording_control.h"
#include "tests/quern/loom/controls/widget_frame.h"
#include "tests/quern/loom/editor/editor_fixture.h"
#include "tests/quern/quern_test_support.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
using State = ql::ChangeScreenEffect;

// Notes where the cover lay when its root widget had just left.
class CoveredScreen : public ql::BasicScreen {
 public:
  explicit CoveredScreen(ql::ChangeScreenEffect** effect) : effect_(effect) {}
  void on_popped() override {
    popped = true;
    cover_parent_at_pop = (*effect_)->cover_control()->parent();
  }

  bool popped = false;
  ql::Control* cover_parent_at_pop = nullptr;

 private:
  ql::ChangeScreenEffect** effect_;
};

class ChangeScreenEffectTest : public editor_test::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ql::set_screen_size(640, 480);
    system = std::make_unique<ql::ScreenSystem>(&widgets(), nullptr);
    // No application of the loom layer: the cover file is not read, the cover has no animation.
    effect = boost::make_shared<ql::ChangeScreenEffect>(system.get(), "data/cover.a3d");
    raw_effect = effect.get();
    system->set_change_screen_effect(effect);
    // The application's part: let the paused system run the held requests once covered.
    effect->set_change_callback([this] {
      ++covered_calls;
      system->resume();
    });
  }
  void TearDown() override {
    system->set_change_screen_effect(nullptr);
    effect.reset();
    system->clear();
    system.reset();
    EditorTest::TearDown();
  }

  boost::shared_ptr<CoveredScreen> screen() { return boost::make_shared<CoveredScreen>(&raw_effect); }

  std::unique_ptr<ql::ScreenSystem> system;
  boost::shared_ptr<ql::ChangeScreenEffect> effect;
  ql::ChangeScreenEffect* raw_effect = nullptr;
  int covered_calls = 0;
};

TEST_F(ChangeScreenEffectTest, OnlyAChangeOfTheMainScreenWaitsForTheCover) {
  // The first screen on an empty stack passes at once, and so do popups coming and going.
  auto main = screen();
  system->push(main);
  system->calculate();
  EXPECT_EQ(system->top(), main);
  auto popup = screen();
  system->push_popup(popup);
  system->calculate();
  EXPECT_EQ(system->top(), popup);
  system->pop(popup.get());
  system->calculate();
  EXPECT_EQ(system->top(), main);
  EXPECT_EQ(effect->state(), State::kIdle);

  // A normal push waits: the frame that sees it starts the cover and pauses the system.
  auto next = screen();
  system->push(next);
  EXPECT_TRUE(effect->needs_cover());
  std::string log = quern_test::main_log_text_of([&] { system->calculate(); });
  EXPECT_EQ(system->top(), main);
  EXPECT_EQ(effect->state(), State::kCovering);
  EXPECT_FALSE(main->is_activated());
  EXPECT_EQ(log, "[ScreenSystem] ChangeScreenEffect::Impl::before_change_effect_start()\n");
  // The cover spans the window from inside the top screen's root control.
  EXPECT_EQ(effect->cover_control()->parent(), main->control());
  EXPECT_EQ(effect->cover_control()->absolute_position(), (quern::math::Point2<int>{0, 0}));
  EXPECT_EQ(effect->cover_control()->dimensions(), (quern::math::Dimensions2<int>{640, 480}));

  // Without an animation the cover is complete at the next frame; the callback resumes.
  log = quern_test::main_log_text_of([&] { system->calculate(); });
  EXPECT_EQ(log, "[ScreenSystem] ChangeScreenEffect::Impl::before_change_effect_complete()\n");
  EXPECT_EQ(effect->state(), State::kCovered);
  EXPECT_EQ(covered_calls, 1);
  EXPECT_EQ(system->top(), main);

  // Covered, the held push runs; the system pauses again and uncovering starts.
  log = quern_test::main_log_text_of([&] { system->calculate(); });
  EXPECT_EQ(system->top(), next);
  EXPECT_EQ(effect->state(), State::kUncovering);
  EXPECT_EQ(log, "[ScreenSystem] ChangeScreenEffect::Impl::after_change_effect_start()\n");
  EXPECT_EQ(effect->cover_control()->parent(), next->control());
  EXPECT_FALSE(next->is_activated());

  log = quern_test::main_log_text_of([&] { system->calculate(); });
  EXPECT_EQ(log, "[ScreenSystem] ChangeScreenEffect::Impl::after_change_effect_completed\n");
  EXPECT_EQ(effect->state(), State::kIdle);
  EXPECT_TRUE(next->is_activated());
  EXPECT_EQ(effect->cover_control()->parent(), nullptr);
}

TEST_F(ChangeScreenEffectTest, APoppedScreenTakesNoCoverAlongAndTheLastPopPassesAtOnce) {
  auto base = screen();
  auto top = screen();
  system->push(base);
  system->calculate();
  system->push(top);
  for (int frame = 0; frame < 4; ++frame) system->calculate();
  ASSERT_EQ(effect->state(), State::kIdle);

  system->pop(top.get());
  system->calculate();
  system->calculate();
  ASSERT_EQ(effect->state(), State::kCovered);
  EXPECT_EQ(effect->cover_control()->parent(), top->control());
  system->calculate();
  // The cover had left the popped screen before its widget went; it now covers the screen below.
  EXPECT_TRUE(top->popped);
  EXPECT_EQ(top->cover_parent_at_pop, nullptr);
  EXPECT_EQ(effect->cover_control()->parent(), base->control());
  system->calculate();
  ASSERT_EQ(effect->state(), State::kIdle);

  // Popping the only screen leaves nothing to cover.
  system->pop_top();
  EXPECT_TRUE(effect->can_change());
  system->calculate();
  EXPECT_TRUE(system->is_empty());
  EXPECT_EQ(effect->state(), State::kIdle);

  // Disabled, nothing waits.
  system->push(base);
  system->calculate();
  effect->set_enabled(false);
  system->push(top);
  EXPECT_FALSE(effect->needs_cover());
  system->calculate();
  EXPECT_EQ(system->top(), top);
  EXPECT_EQ(effect->state(), State::kIdle);
}

TEST_F(ChangeScreenEffectTest, TemporarySettingsLastOneChange) {
  auto first = screen();
  system->push(first);
  system->calculate();
  effect->set_color(Loom::Color(10, 20, 30, 40), true);
  effect->set_animated(false, true);
  EXPECT_FALSE(effect->is_animated());
  EXPECT_EQ(effect->cover().color(), Loom::Color(10, 20, 30, 40));

  // Unanimated, the frame that starts the cover completes it.
  system->push(screen());
  system->calculate();
  EXPECT_EQ(effect->state(), State::kCovered);
  EXPECT_EQ(covered_calls, 1);
  system->calculate();
  system->calculate();
  EXPECT_EQ(effect->state(), State::kIdle);
  EXPECT_TRUE(effect->is_animated());
  EXPECT_EQ(effect->cover().color(), Loom::Color(255, 255, 255, 255));

  // Lasting settings stay after a change; setting the present value changes nothing.
  effect->set_animated(false, false);
  effect->set_animated(false, true);
  system->push(screen());
  for (int frame = 0; frame < 3; ++frame) system->calculate();
  EXPECT_EQ(effect->state(), State::kIdle);
  EXPECT_FALSE(effect->is_animated());
}

// The cover played by hand: one quad visible for 2 seconds.
TEST_F(ChangeScreenEffectTest, ProgressFollowsTheCoversClockBothWays) {
  TriangleRasterizer::InitDrawTable();
  auto texture = std::make_shared<Loom::MemoryImage>(app.get());
  texture->Create(8, 8);
  {
    Loom::Graphics g(texture.get());
    g.SetColor(Loom::Color(200, 40, 40, 255));
    g.FillRect(0, 0, 8, 8);
  }
  effect->cover().set_animation(
      anim_test::described_animation("object c\nquad 0 0 640 480 t\nalpha 0 1\nalpha 2 1\n", texture));
  ASSERT_FLOAT_EQ(effect->cover().play_time(), 2.0f);
  effect->set_change_callback(boost::function<void()>());
  auto first = screen();
  // The cover draws inside the root control, which covers the window here.
  first->control()->set_dimensions({640, 480});
  system->push(first);
  system->calculate();
  system->push(screen());
  EXPECT_FLOAT_EQ(effect->progress(), 0.0f);

  Loom::MemoryImage frame(app.get());
  frame.Create(640, 480);
  const auto centre = [&] {
    draw_frame(widgets(), frame);
    return frame.GetPixel(320, 240);
  };
  EXPECT_EQ(centre(), Loom::Color(0, 0, 0, 255));

  struct Step {
    float seconds;
    int state;
    float progress;
  };
  const Step steps[] = {
      {0.0f, State::kCovering, 0.0f},   {0.5f, State::kCovering, 0.25f}, {1.0f, State::kCovering, 0.75f},
      {1.0f, State::kCovered, 1.0f},    {1.0f, State::kCovered, 1.0f},
  };
  for (const Step& step : steps) {
    effect->update(step.seconds);
    EXPECT_EQ(effect->state(), step.state) << step.seconds;
    EXPECT_FLOAT_EQ(effect->progress(), step.progress) << step.seconds;
  }
  EXPECT_TRUE(effect->is_active());
  // The texture's red, modulated by the cover's white.
  const Loom::Color covered = centre();
  EXPECT_GT(covered.mRed, 190);
  EXPECT_LT(covered.mGreen, 45);
  // Covered but not yet resumed: the held push still waits.
  system->calculate();
  EXPECT_EQ(system->top(), first);

  system->resume();
  system->calculate();
  EXPECT_EQ(effect->state(), State::kUncovering);
  EXPECT_FLOAT_EQ(effect->progress(), 0.0f);
  effect->update(0.5f);
  EXPECT_FLOAT_EQ(effect->progress(), 0.25f);
  effect->update(5.0f);
  EXPECT_EQ(effect->state(), State::kIdle);
  EXPECT_FLOAT_EQ(effect->progress(), 0.0f);
  EXPECT_EQ(centre(), Loom::Color(0, 0, 0, 255));
}

}  // namespace
}  // namespace control_test
