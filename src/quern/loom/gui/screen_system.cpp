// The loom screen system: the input processor's owner and the application's services to screens.
#include "src/quern/loom/gui/screen_system.h"

#include <boost/weak_ptr.hpp>
#include <list>

#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget.h"
#include "framework/shell/widget_manager.h"
#include "q/log.h"
#include "src/quern/loom/app.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/change_screen_effect.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/event_dispatcher.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/hover_request.h"
#include "src/quern/loom/gui/input_processor.h"
#include "src/quern/loom/visual_holders_manager.h"

namespace quern::loom {

namespace {

// The cursor moved over the window's frame or title bar.
constexpr int kNonClientMouseMove = 0xA0;
// The kind that shows no cursor.
constexpr int kHiddenCursor = 11;

// A tooltip by its own cursor rule; any other control by the same rule without an offset.
void place_tooltip_near_cursor(Control& shown, int x, int y) {
  if (auto* tooltip = dynamic_cast<Tooltip*>(&shown)) Tooltip::place_near_cursor(tooltip, x, y);
  else place_control_near_cursor(shown, x, y, {0, 0});
}

}  // namespace

// The private state of the system and the receiver of its input: the processor calls the overrides
// below, which go to the dispatcher or back to the owner. The widget manager may be null, so code
// here checks it before use.
struct ScreenSystem_Impl_ : InputProcessorOwner {
  ScreenSystem_Impl_(ScreenSystem* owner, Loom::WidgetManager* widget_manager, ResourceManager* resource_manager)
      : owner(owner),
        widget_manager(widget_manager),
        resource_manager(resource_manager),
        dispatcher{widget_manager, owner},
        processor(std::make_shared<LoomInputProcessor>(this)) {}
  ~ScreenSystem_Impl_() override {
    // The processor would hand later input to this dead record: a processor still installed
    // leaves with it.
    if (widget_manager && widget_manager->GetInputProcessor() == processor.get()) widget_manager->SetInputProcessor(nullptr);
    quern::screens::screen_system_log().record() << "loom::~ScreenSystem_Impl_" << std::endl;
  }

  void dispatch(const events::Event& event) override { dispatcher.dispatch(event); }
  void track_mouse_move(int x, int y) override { owner->track_mouse_move(x, y); }
  void track_mouse_hover(int x, int y) override { owner->track_mouse_hover(x, y); }
  HWND window() const override { return app() ? app()->GetMainWindow() : nullptr; }

  // Null without a widget manager; callers check the result before using it.
  Loom::LoomAppBase* app() const { return widget_manager ? widget_manager->GetApp() : nullptr; }

  // Closes the live tooltip when the point lies outside it.
  void close_tooltip_outside(int x, int y) {
    // The lock keeps the tooltip alive through the hit test and the close. One that has already
    // expired locks to null and is ignored.
    const boost::shared_ptr<Control> shown = tooltip.lock();
    if (shown && !shown->hit_test({x, y})) owner->close_tooltip();
  }

  // The shown tooltip becomes the widget manager's only top widget.
  void show(const boost::shared_ptr<Control>& shown) {
    // Recorded before the manager check, so without a widget manager the tooltip is still known,
    // though nothing displays it. The pointer must not be empty, since its widget is taken below.
    tooltip = shown;
    if (!widget_manager) return;
    widget_manager->RemoveTopWidget();
    widget_manager->SetTopWidget(shown->widget());
  }

  // The tooltip under the point: the top-level controls from the top-most down, none below the
  // first screen root control.
  boost::shared_ptr<Control> tooltip_under(const math::Point2<int>& p) const {
    // The walk runs backwards because the last child is the top-most.
    if (!widget_manager) return {};
    const std::list<Loom::Widget*> top_level = widget_manager->GetChildren();
    for (auto it = top_level.rbegin(); it != top_level.rend(); ++it) {
      // Widgets that are not controls give null here and are passed over.
      Control* control = Control::control_of(*it);
      if (!control) continue;
      if (boost::shared_ptr<Control> found = tooltip_in(*control, p)) return found;
      // Tested after the search inside the control, so the first screen root still offers its own
      // tooltips but hides those of the screens beneath it, for instance under a popup.
      if (dynamic_cast<ScreenControl*>(control)) break;
    }
    return {};
  }

  // A disabled, hidden or missed control gives none; else the top-most child giving one, else
  // its own.
  static boost::shared_ptr<Control> tooltip_in(Control& control, const math::Point2<int>& p) {
    // The same point is tested at every depth, without conversion to the parent's coordinates. A
    // miss ends the branch, so a child reaching outside its parent gives no tooltip there.
    if (!control.is_enabled() || !control.is_visible() || !control.hit_test(p)) return {};
    const std::list<Loom::Widget*> children = control.widget()->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      Control* child = Control::control_of(*it);
      if (!child) continue;
      if (boost::shared_ptr<Control> found = tooltip_in(*child, p)) return found;
    }
    return control.tooltip();
  }

  ScreenSystem* owner;
  Loom::WidgetManager* widget_manager;
  ResourceManager* resource_manager;
  EventDispatcher dispatcher;
  std::shared_ptr<LoomInputProcessor> processor;
  // Weak, so showing a tooltip does not prolong its life; users lock it and must expect null.
  boost::weak_ptr<Control> tooltip;
  // Empty when screens change without an effect; each use checks for that.
  boost::shared_ptr<ChangeScreenEffect> change_effect;
  // The kind in use before the last hide, which hide_cursor puts back on restore.
  int hidden_cursor_kind = 0;
  bool cursor_unsettled = false;  // screens changed since the cursor's place was last told
};

ScreenSystem::ScreenSystem(Loom::WidgetManager* widget_manager, ResourceManager* resource_manager)
    : m(new ScreenSystem_Impl_(this, widget_manager, resource_manager)) {
  // Installed only after the record is built, because input the processor forwards is handled
  // through it.
  if (widget_manager) widget_manager->SetInputProcessor(m->processor);
}

ScreenSystem::~ScreenSystem() = default;

Loom::WidgetManager* ScreenSystem::widget_manager() const { return m->widget_manager; }
ResourceManager* ScreenSystem::resource_manager() const { return m->resource_manager; }

boost::shared_ptr<ChangeScreenEffect>& ScreenSystem::change_screen_effect() { return m->change_effect; }

void ScreenSystem::set_change_screen_effect(const boost::shared_ptr<ChangeScreenEffect>& effect) {
  m->change_effect = effect;
}

void ScreenSystem::place_screens() {
  for (const boost::shared_ptr<quern::screens::Screen>& screen : screens()) {
    if (auto* basic = dynamic_cast<BasicScreen*>(screen.get())) basic->place_control();
  }
}

// Runs when the screen is already on the stack but not yet loaded. Its widget joins the manager
// between the two screen hooks, so on_before_push sees it unattached and on_pushed sees it
// attached. Screens of other types are left alone.
void ScreenSystem::on_screen_pushed(const boost::shared_ptr<quern::screens::Screen>& screen) {
  auto* basic = dynamic_cast<BasicScreen*>(screen.get());
  if (!basic) return;
  basic->on_before_push();
  if (m->widget_manager) m->widget_manager->AddWidget(basic->control()->widget());
  basic->on_pushed();
}

void ScreenSystem::on_screen_pushed_popup(const boost::shared_ptr<quern::screens::Screen>& screen) {
  on_screen_pushed(screen);
}

void ScreenSystem::on_screen_popped() {
  // The popped screen is still on top here, but has already been deactivated, hidden, unloaded and
  // detached from the system.
  auto* basic = dynamic_cast<BasicScreen*>(top().get());
  if (!basic) return;
  // The cover leaves with the popped screen's widget tree.
  if (m->change_effect) m->change_effect->on_screen_popped(basic);
  if (m->widget_manager) m->widget_manager->RemoveWidget(basic->control()->widget());
  basic->on_popped();
}

void ScreenSystem::on_queue_applied() {
  // Reached after all passes of the queue that could run, so one effect covers the whole batch of
  // changes.
  if (m->change_effect) m->change_effect->begin();
  note_screens_changed();
}

// Only raises a flag, so several changes in a row lead to a single cursor notice in on_calculated.
void ScreenSystem::note_screens_changed() { m->cursor_unsettled = true; }

// While the effect refuses, requests stay queued. The queue asks again before each pass, so an
// effect can also hold back requests made by the hooks of the pass before.
bool ScreenSystem::can_apply_queue() { return !m->change_effect || m->change_effect->can_change(); }

void ScreenSystem::on_calculated() {
  // Updated before the check below, so an effect that ends in this step lets the cursor settle in
  // the same step.
  if (m->change_effect) m->change_effect->update(app_time_seconds());
  // Screens that came up under a still cursor learn where it rests, as a move would tell them,
  // once nothing covers them any more: the control under it takes its hover look and cursor.
  if (!m->cursor_unsettled || !has_no_pending_requests() || (m->change_effect && m->change_effect->is_active()))
    return;
  // Cleared before the dispatch, so a change noted by a handler is kept for a later step. It is
  // also cleared when the cursor is outside the window or in edit mode: the notice is then
  // dropped, not postponed.
  m->cursor_unsettled = false;
  Loom::WidgetManager* widgets = m->widget_manager;
  if (!widgets || !widgets->mMouseIn || is_visual_edit_mode()) return;
  widgets->RefreshMouseOver();
  // An activation put the arrow up over a widget the cursor never left.
  Loom::Widget* over = widgets->GetOverWidget();
  // A widget held down keeps the cursor as it is.
  if (over && over->mHandCursor && !widgets->GetDownWidget()) over->ShowHandCursor(true);
  dispatch(PositionEvent(input(), {0, 0}));
}

void ScreenSystem::process_window_message(int message, int wparam, int lparam) {
  if (has_no_pending_requests() && message == kNonClientMouseMove && m->widget_manager) {
    // The coordinates are signed 16-bit halves and can be negative on a monitor left of or above
    // the primary one. With lparam 0x0005FFF6 the low half 0xFFF6 becomes x = -10 and the high
    // half gives y = 5; without the cast x would be 65526.
    int x = static_cast<short>(lparam & 0xFFFF);
    int y = static_cast<short>((static_cast<unsigned>(lparam) >> 16) & 0xFFFF);
    m->widget_manager->MapMouse(x, y);
    m->close_tooltip_outside(x, y);
  }
  // Passed on for every message, also while requests are pending.
  on_window_message(message, wparam, lparam);
}

Input& ScreenSystem::input() const { return m->processor->input(); }

void ScreenSystem::dispatch(const events::Event& event) { m->dispatcher.dispatch(event); }

void ScreenSystem::show_tooltip(const boost::shared_ptr<Control>& tooltip) {
  if (!tooltip) {
    close_tooltip();
    return;
  }
  m->show(tooltip);
}

void ScreenSystem::show_tooltip_at(const boost::shared_ptr<Control>& tooltip, int x, int y) {
  // Shown first and placed afterwards; an empty pointer closes the current tooltip and leaves
  // nothing to place.
  show_tooltip(tooltip);
  if (tooltip) place_tooltip_near_cursor(*tooltip, x, y);
}

void ScreenSystem::close_tooltip() {
  // The local pointer keeps the tooltip alive until its widget has left the manager. When it has
  // already expired, the manager's top widget is not touched.
  const boost::shared_ptr<Control> shown = m->tooltip.lock();
  if (!shown) return;
  if (auto* closing = dynamic_cast<Tooltip*>(shown.get())) closing->on_tooltip_closed();
  m->tooltip.reset();
  if (m->widget_manager) m->widget_manager->RemoveTopWidget();
}

boost::shared_ptr<Control> ScreenSystem::tooltip() const { return m->tooltip.lock(); }

void ScreenSystem::track_mouse_move(int x, int y) {
  // A move can only close a tooltip; finding a new one is left to track_mouse_hover, for which a
  // hover is requested after each move.
  m->close_tooltip_outside(x, y);
  request_mouse_hover(m->window());
}

void ScreenSystem::track_mouse_hover(int x, int y) {
  if (is_visual_edit_mode()) return;
  // Without a top widget the tooltip is no longer on display, so the record is dropped first and
  // cannot block a new one.
  if (!m->widget_manager || !m->widget_manager->GetTopWidget()) m->tooltip.reset();
  const boost::shared_ptr<Control> shown = m->tooltip.lock();
  // Resting on the tooltip itself keeps it open, whatever lies beneath.
  if (shown && shown->hit_test({x, y})) return;
  if (const boost::shared_ptr<Control> found = m->tooltip_under({x, y})) {
    m->show(found);
    place_tooltip_near_cursor(*found, x, y);
  } else if (shown) {
    close_tooltip();
  }
}

int ScreenSystem::cursor_kind() const { return m->app() ? m->app()->GetCursorKind() : 0; }

void ScreenSystem::set_cursor_kind(int kind) {
  // Asks the application for a change only when the kind differs.
  if (m->app() && m->app()->GetCursorKind() != kind) m->app()->SetCursorKind(kind);
}

// Hide first, restore later: with kind 3 in use, hiding stores 3 and sets 11, and restoring sets 3
// again. A restore with no hide before it sets kind 0.
void ScreenSystem::hide_cursor(bool restore) {
  if (restore) {
    set_cursor_kind(m->hidden_cursor_kind);
    return;
  }
  m->hidden_cursor_kind = cursor_kind();
  set_cursor_kind(kHiddenCursor);
}

void ScreenSystem::set_screen_mode(bool windowed, bool accelerated) {
  if (!m->app()) return;
  // Switches when either setting differs; a call that changes neither does nothing.
  if (windowed == m->app()->IsWindowed() && accelerated == is_3d_accelerated()) return;
  m->app()->SwitchScreenMode(windowed, accelerated, false);
}

bool ScreenSystem::is_windowed() const { return m->app() && m->app()->IsWindowed(); }

void ScreenSystem::set_custom_cursors(bool on) {
  if (m->app()) m->app()->SetCustomCursors(on);
}

bool ScreenSystem::custom_cursors() const { return m->app() && m->app()->GetCustomCursors(); }

float ScreenSystem::app_time_seconds() const {
  const auto* app = dynamic_cast<const App*>(m->app());
  // Converted to float before dividing, so fractions survive: 1500 ms gives 1.5. Zero when there
  // is no application or it is of another type, and the change effect is then updated with that
  // zero.
  return app ? static_cast<float>(app->frame_time_ms()) / 1000.0f : 0.0f;
}

}  // namespace quern::loom
