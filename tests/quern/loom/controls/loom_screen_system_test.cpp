// The loom screen system over a headless application's widget manager: the input processor it
// installs, the tooltip it keeps across window messages and cursor moves, and the cursor services.
#include "src/quern/loom/gui/screen_system.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <memory>
#include <string>

#include "src/quern/loom/app_config_values.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/input.h"
#include "tests/quern/loom/controls/recording_control.h"
#include "tests/quern/loom/editor/editor_fixture.h"
#include "tests/quern/quern_test_support.h"
#include "win32/input.h"
#include "win32/window.h"

namespace control_test {
namespace {

namespace ql = quern::loom;

constexpr int kNonClientMouseMove = 0xA0;

int point_param(int x, int y) { return static_cast<int>((static_cast<unsigned>(y) << 16) | (x & 0xFFFF)); }

class MessageScreenSystem : public ql::ScreenSystem {
 public:
  MessageScreenSystem(Loom::WidgetManager* widgets, Log* log) : ScreenSystem(widgets, nullptr), log_(log) {}
  void on_window_message(int message, int wparam, int lparam) override {
    log_->push_back("message " + std::to_string(message) + " " + std::to_string(wparam) + " " + std::to_string(lparam));
  }

 private:
  Log* log_;
};

class LoomScreenSystemTest : public editor_test::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    system = std::make_unique<MessageScreenSystem>(&widgets(), &seen);
    tip = boost::make_shared<RecordingControl>(&hooks, "tip");
    tip->set_position({100, 100});
    tip->set_dimensions({50, 20});
    widgets().AddWidget(tip->widget());
  }
  void TearDown() override {
    if (tip && tip->widget()->GetManager()) widgets().RemoveWidget(tip->widget());
    tip.reset();
    system.reset();
    EditorTest::TearDown();
  }

  Log hooks;
  Log seen;
  std::unique_ptr<MessageScreenSystem> system;
  boost::shared_ptr<RecordingControl> tip;
};

TEST_F(LoomScreenSystemTest, TheInstalledProcessorFeedsTheControlsUntilTheSystemIsGone) {
  ASSERT_NE(widgets().GetInputProcessor(), nullptr);
  tip->set_event_filter([this](const ql::events::Event& e, ql::Control*) {
    if (dynamic_cast<const ql::PositionEvent*>(&e)) seen.push_back("tip position");
    return ql::EventFilterResult(false);
  });
  // The move arrives through the window, so the cursor is over it when hover is asked for.
  using namespace platform::window;
  route_display_to_app();
  headless::push(mouse_move(main_window, 30, 40));
  pump_display();
  EXPECT_EQ(*system->input().cursor_position(), (quern::math::Point2<int>{30, 40}));
  EXPECT_EQ(seen, (Log{"tip position"}));

  // Every move asks the application's window to hear of the next rest of the cursor.
  TRACKMOUSEEVENT query = {sizeof(TRACKMOUSEEVENT), TME_QUERY, main_window, 0};
  ASSERT_TRUE(TrackMouseEvent(&query));
  EXPECT_TRUE(query.dwFlags & TME_HOVER);
  EXPECT_EQ(query.hwndTrack, main_window);
  // The configured time; its default -1 asks for the system's hover time.
  const auto configured = static_cast<DWORD>(ql::config_mouse_hover_time.value());
  UINT system_hover = 0;
  SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &system_hover, 0);
  EXPECT_EQ(query.dwHoverTime, configured == HOVER_DEFAULT ? system_hover : configured);

  const std::string log_text = quern_test::main_log_text_of([&] { system.reset(); });
  EXPECT_EQ(log_text, "[ScreenSystem] loom::~ScreenSystem_Impl_\n[ScreenSystem] screens::~ScreenSystem_Impl_\n");
  // Input after the system is gone reaches nobody.
  EXPECT_EQ(widgets().GetInputProcessor(), nullptr);
  widgets().MouseMove(31, 41);
  EXPECT_EQ(seen, (Log{"tip position"}));
}

TEST_F(LoomScreenSystemTest, NonClientMovesCloseATooltipTheCursorLeftOnlyWithoutPendingRequests) {
  system->show_tooltip(tip);
  ASSERT_EQ(system->tooltip(), tip);
  // Shown where it was, as the widget manager's top widget.
  EXPECT_EQ(widgets().GetTopWidget(), tip->widget());
  EXPECT_EQ(tip->absolute_position(), (quern::math::Point2<int>{100, 100}));

  // A request waits: the tooltip stays, the hook still hears the message.
  system->push(boost::make_shared<quern::screens::Screen>());
  system->process_window_message(kNonClientMouseMove, 2, point_param(-5, 10));
  EXPECT_EQ(system->tooltip(), tip);
  EXPECT_EQ(widgets().GetTopWidget(), tip->widget());
  EXPECT_EQ(seen, (Log{"message 160 2 " + std::to_string(point_param(-5, 10))}));

  system->calculate();
  // Inside the tooltip it stays; other messages never touch it.
  system->process_window_message(kNonClientMouseMove, 2, point_param(110, 105));
  system->process_window_message(0x200, 0, point_param(-5, 10));
  EXPECT_EQ(system->tooltip(), tip);
  // A negative x outside the window closes it, without asking for the next hover.
  TRACKMOUSEEVENT cancel = {sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_CANCEL, main_window, 0};
  ASSERT_TRUE(TrackMouseEvent(&cancel));
  system->process_window_message(kNonClientMouseMove, 2, point_param(-5, 10));
  EXPECT_EQ(system->tooltip(), nullptr);
  TRACKMOUSEEVENT query = {sizeof(TRACKMOUSEEVENT), TME_QUERY, main_window, 0};
  ASSERT_TRUE(TrackMouseEvent(&query));
  EXPECT_FALSE(query.dwFlags & TME_HOVER);
  EXPECT_EQ(widgets().GetTopWidget(), nullptr);
  EXPECT_EQ(tip->widget()->GetManager(), nullptr);
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(LoomScreenSystemTest, ACursorMoveOffTheTooltipClosesIt) {
  // Placed above the point, centred on it: a control that is no tooltip by the same rule.
  system->show_tooltip_at(tip, 200, 300);
  EXPECT_EQ(tip->absolute_position(), (quern::math::Point2<int>{175, 282}));
  widgets().MouseMove(210, 290);
  EXPECT_EQ(system->tooltip(), tip);
  widgets().MouseMove(10, 10);
  EXPECT_EQ(system->tooltip(), nullptr);
  EXPECT_EQ(widgets().GetTopWidget(), nullptr);
}

TEST_F(LoomScreenSystemTest, CursorAndModeServicesGoToTheApplication) {
  system->set_cursor_kind(3);
  EXPECT_EQ(app->GetCursorKind(), 3);
  system->hide_cursor(false);
  EXPECT_EQ(system->cursor_kind(), 11);
  system->hide_cursor(true);
  EXPECT_EQ(system->cursor_kind(), 3);

  system->set_custom_cursors(true);
  EXPECT_TRUE(system->custom_cursors());
  system->set_custom_cursors(false);
  EXPECT_FALSE(system->custom_cursors());

  EXPECT_TRUE(system->is_3d_accelerated());
  EXPECT_EQ(system->is_windowed(), app->IsWindowed());
  // The mode in force switches nothing.
  system->set_screen_mode(app->IsWindowed(), true);
  EXPECT_EQ(system->is_windowed(), app->IsWindowed());

  EXPECT_TRUE(ql::ScreenSystem::is_key_repeat(0x40000001u));
  EXPECT_FALSE(ql::ScreenSystem::is_key_repeat(0x80000001u));
}

}  // namespace
}  // namespace control_test
