#pragma once
// The game's screen system: the toolkit's, with the game's own mouse cursor on top of every
// screen. A cursor control that never takes clicks follows the mouse for the cursor manager and
// stays the top-most widget; once per frame the system cursor is hidden over the window while
// the game draws its own picture there, and shown again everywhere else.
#include "src/quern/loom/gui/screen_system.h"

namespace quern::loom {
class Control;
}

namespace quern::fern_hollow {

class CursorManager;
namespace farm_screen_system_detail {
class CursorCtrl;
}

class FarmScreenSystem : public quern::loom::ScreenSystem {
 public:
  FarmScreenSystem(Loom::WidgetManager* widget_manager, quern::loom::ResourceManager* resource_manager,
                   CursorManager& cursor_manager);
  // Takes the cursor control out of the widget manager before the screens go.
  ~FarmScreenSystem() override;

  // The control that follows the mouse.
  quern::loom::Control* cursor_control() const;
  // Whether the system cursor is shown, as this system's own ShowCursor calls left it.
  bool system_cursor_shown() const;

 protected:
  void on_screen_pushed(const boost::shared_ptr<quern::screens::Screen>& screen) override;
  void on_screen_pushed_popup(const boost::shared_ptr<quern::screens::Screen>& screen) override;
  void on_calculated() override;

 private:
  farm_screen_system_detail::CursorCtrl* cursor_control_;
};

}  // namespace quern::fern_hollow
