// The effect control a screen lays over itself: it advances and draws its effect, and it takes
// every event as handled whether or not an effect is set.
#include "src/quern/loom/gui/screen_effect_control.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/input.h"
#include "src/quern/loom/gui/screen_effect.h"
#include "tests/quern/loom/controls/recording_control.h"
#include "tests/quern/loom/editor/editor_fixture.h"

namespace control_test {
namespace {

namespace ql = quern::loom;

class RecordingEffect : public ql::PushScreenEffect {
 public:
  explicit RecordingEffect(Log* log) : PushScreenEffect(nullptr), log_(log) {}
  void on_update(float seconds) override { log_->push_back("effect update " + std::to_string(seconds)); }
  void on_draw(Loom::Graphics*) override { log_->push_back("effect draw"); }

 private:
  Log* log_;
};

class ScreenEffectControlTest : public editor_test::EditorTest {
 protected:
  void frame() {
    widgets().RunUpdate();
    Loom::MemoryImage image(app.get());
    image.Create(64, 64);
    Loom::Graphics g(&image);
    widgets().DrawTopLevelWidgets(&g);
  }

  Log log;
};

TEST_F(ScreenEffectControlTest, AdvancesAndDrawsItsEffectAndSwallowsEveryEvent) {
  RecordingControl below(&log, "below");
  below.set_dimensions({64, 64});
  ql::ScreenEffectControl cover;
  cover.set_dimensions({64, 64});
  widgets().AddWidget(below.widget());
  widgets().AddWidget(cover.widget());
  frame();
  log.clear();

  // Without an effect: nothing drawn, and the cover still takes the press as handled.
  ql::Input input;
  EXPECT_TRUE(cover.filter_event(ql::SelectPressEvent(input)).accepted());
  EXPECT_TRUE(cover.handle_event(ql::SelectPressEvent(input)).handled());
  frame();
  EXPECT_EQ(log, (Log{"below update 0.010000", "below draw"}));

  RecordingEffect effect(&log);
  cover.set_effect(&effect);
  log.clear();
  frame();
  EXPECT_EQ(log, (Log{"below update 0.010000", "effect update 0.010000", "below draw", "effect draw"}));
  EXPECT_FALSE(effect.is_running());
  widgets().RemoveWidget(cover.widget());
  widgets().RemoveWidget(below.widget());
}

}  // namespace
}  // namespace control_test
