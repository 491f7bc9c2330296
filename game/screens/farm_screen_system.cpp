#include "game/screens/farm_screen_system.h"

#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget_container.h"
#include "framework/shell/widget_manager.h"
#include "game/farm/cursor_manager.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/visual_holders_manager.h"
#include "win32/cursor.h"
#include "win32/input.h"
#include "win32/window.h"

namespace quern::fern_hollow {

namespace farm_screen_system_detail {

// Follows the mouse for the cursor manager. Its widget takes no part in the mouse hit test, so
// clicks reach the screens below it, and it leaves every position event unhandled.
class CursorCtrl : public quern::loom::Control {
 public:
  CursorCtrl(CursorManager* cursors, FarmScreenSystem* system) : cursors_(cursors), system_(system) {
    widget()->GetFlagMasks().remove |= Loom::kWidgetAllowMouse;
  }

  quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override {
    return quern::loom::EventFilterResult(dynamic_cast<const quern::loom::PositionEvent*>(&event) != nullptr);
  }

  quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override {
    if (const auto* moved = dynamic_cast<const quern::loom::PositionEvent*>(&event))
      if (const math::Point2<int>* at = moved->position()) cursors_->set_position(*at);
    return quern::loom::EventHandleResult(false);
  }

  // Over the whole window, and the top-most widget while the game draws its own cursor.
  void bring_to_top() {
    const int width = Loom::CurrentApp ? Loom::CurrentApp->mWidth : 800;
    const int height = Loom::CurrentApp ? Loom::CurrentApp->mHeight : 600;
    set_position({0, 0});
    set_dimensions({width, height});
    Loom::WidgetManager* manager = system_->widget_manager();
    if (manager) manager->RemoveWidget(widget());
    on_top_ = false;
    if (manager && cursors_->enabled()) {
      manager->AddWidget(widget());
      on_top_ = true;
    }
  }

  // The system cursor hidden over the client area while the game draws its own there (and the
  // property editor is not editing), shown everywhere else. Its own count of ShowCursor calls
  // keeps at most one hide outstanding.
  void update_system_cursor() {
    if (!cursors_->enabled() || CursorManager::text_beam_shown()) {
      show_system_cursor_(true);
      return;
    }
    HWND window = Loom::CurrentApp ? Loom::CurrentApp->GetMainWindow() : nullptr;
    POINT at = {0, 0};
    if (!GetCursorPos(&at) || !ScreenToClient(window, &at)) return;
    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    const bool inside = at.x >= client.left && at.x <= client.right && at.y >= client.top && at.y <= client.bottom;
    if (!inside || quern::loom::is_visual_edit_mode()) {
      show_system_cursor_(true);
      return;
    }
    if (system_cursor_shown_) {
      show_system_cursor_(false);
      if (!on_top_) bring_to_top();
    }
  }

  bool system_cursor_shown() const { return system_cursor_shown_; }

 private:
  void show_system_cursor_(bool shown) {
    if (system_cursor_shown_ == shown) return;
    system_cursor_shown_ = shown;
    ShowCursor(shown ? TRUE : FALSE);
  }

  CursorManager* cursors_;
  bool system_cursor_shown_ = true;
  bool on_top_ = false;
  FarmScreenSystem* system_;
};

}  // namespace farm_screen_system_detail

using farm_screen_system_detail::CursorCtrl;

FarmScreenSystem::FarmScreenSystem(Loom::WidgetManager* widget_manager, quern::loom::ResourceManager* resource_manager,
                                   CursorManager& cursor_manager)
    : quern::loom::ScreenSystem(widget_manager, resource_manager),
      cursor_control_(new CursorCtrl(&cursor_manager, this)) {}

FarmScreenSystem::~FarmScreenSystem() {
  if (Loom::WidgetManager* manager = widget_manager()) manager->RemoveWidget(cursor_control_->widget());
  delete cursor_control_;
}

quern::loom::Control* FarmScreenSystem::cursor_control() const { return cursor_control_; }

bool FarmScreenSystem::system_cursor_shown() const { return cursor_control_->system_cursor_shown(); }

void FarmScreenSystem::on_screen_pushed(const boost::shared_ptr<quern::screens::Screen>& screen) {
  quern::loom::ScreenSystem::on_screen_pushed(screen);
  cursor_control_->bring_to_top();
}

void FarmScreenSystem::on_screen_pushed_popup(const boost::shared_ptr<quern::screens::Screen>& screen) {
  quern::loom::ScreenSystem::on_screen_pushed_popup(screen);
  cursor_control_->bring_to_top();
}

void FarmScreenSystem::on_calculated() {
  quern::loom::ScreenSystem::on_calculated();
  cursor_control_->update_system_cursor();
}

}  // namespace quern::fern_hollow
