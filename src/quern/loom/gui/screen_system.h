#pragma once
// The screen system of a framework application: it makes the toolkit's input processor and
// delivers its events to the controls, tracks the tooltip over the hovered control, offers the
// application's window, cursor and screen-mode services to screens, and sees every window
// message after the framework.
#include <boost/shared_ptr.hpp>
#include <memory>

#include "src/quern/loom/gui/screen_stack.h"

namespace Loom {
class WidgetManager;
}

namespace quern::loom {

class ChangeScreenEffect;
class Control;
class Input;
class ResourceManager;
struct ScreenSystem_Impl_;
namespace events {
class Event;
}

class ScreenSystem : public quern::screens::ScreenSystem {
 public:
  // Installs the input processor in the widget manager; nothing uninstalls it.
  ScreenSystem(Loom::WidgetManager* widget_manager, ResourceManager* resource_manager);
  ~ScreenSystem() override;

  Loom::WidgetManager* widget_manager() const;
  ResourceManager* resource_manager() const;
  // The cover over main-screen changes; empty unless the application installs one.
  boost::shared_ptr<ChangeScreenEffect>& change_screen_effect();
  void set_change_screen_effect(const boost::shared_ptr<ChangeScreenEffect>& effect);

  // Places the root control of every stacked basic screen again, bottom first (after the window
  // was made again).
  virtual void place_screens();
  // Empty here; every window message arrives after process_window_message's own handling.
  virtual void on_window_message(int message, int wparam, int lparam) {}

  // A window message after the framework has processed it: a non-client mouse move closes a
  // tooltip the cursor left (not while requests wait), then on_window_message.
  void process_window_message(int message, int wparam, int lparam);

  // The processor's input state.
  Input& input() const;
  // Delivers the event to the controls that accept it (nothing while requests wait).
  void dispatch(const events::Event& event);

  // The tooltip shown over the hovered control, if any: the widget manager's top widget, held
  // weakly. Showing replaces the top widget; show_tooltip_at also places it by the cursor.
  void show_tooltip(const boost::shared_ptr<Control>& tooltip);
  void show_tooltip_at(const boost::shared_ptr<Control>& tooltip, int x, int y);
  // A tooltip hears on_tooltip_closed, then leaves the top.
  void close_tooltip();
  boost::shared_ptr<Control> tooltip() const;
  // After every cursor move: closes a tooltip the cursor left and asks for the next hover.
  void track_mouse_move(int x, int y);
  // The cursor rested (nothing in edit mode): shows the tooltip of the top-most enabled, visible
  // control hit there above the cursor, searching no deeper than the top screen, or closes the
  // shown one.
  void track_mouse_hover(int x, int y);
  // The screens changed under the cursor (one came, went, or ended its push effect): the next
  // calculation step tells their controls where the cursor rests.
  void note_screens_changed();

  // The application's services to screens.
  int cursor_kind() const;
  // Only a kind that differs from the current one is set.
  void set_cursor_kind(int kind);
  // False hides the cursor (kind 11) and remembers the kind; true sets the remembered kind.
  void hide_cursor(bool restore);
  // Switches only when something differs from the current mode.
  void set_screen_mode(bool windowed, bool accelerated);
  bool is_3d_accelerated() const { return true; }
  bool is_windowed() const;
  void set_custom_cursors(bool on);
  bool custom_cursors() const;
  // The application's current update step, in seconds.
  float app_time_seconds() const;
  // Whether a key message's flags say the key repeats.
  static bool is_key_repeat(unsigned flags) { return (flags & 0x40000000u) != 0; }

 protected:
  // A basic screen's root widget joins the widget manager before its on_pushed and leaves it
  // before its on_popped; other screens get no widget.
  void on_screen_pushed(const boost::shared_ptr<quern::screens::Screen>& screen) override;
  void on_screen_pushed_popup(const boost::shared_ptr<quern::screens::Screen>& screen) override;
  void on_screen_popped() override;
  // With a change effect installed, requests wait for its cover, and it advances once per
  // calculate by the application's update step.
  void on_queue_applied() override;
  bool can_apply_queue() override;
  void on_calculated() override;

 private:
  std::unique_ptr<ScreenSystem_Impl_> m;
};

}  // namespace quern::loom
