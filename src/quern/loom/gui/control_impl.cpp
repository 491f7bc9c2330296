/*
 * Passes the framework's update, draw, mouse and activation callbacks on to the owning control's
 * hooks. A running appearance transition steps in ahead of updating and drawing and can suppress
 * the control's own share of either. Control::set_visible starts a transition; the update pass
 * here advances it and completes a hide.
 */
#include "src/quern/loom/gui/control_impl.h"

#include <utility>

#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget_manager.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/appearance_controller.h"

namespace quern::loom {

namespace {

constexpr int kLeftButton = 0;
constexpr int kRightButton = 1;

// The framework application's frame time in seconds.
float frame_seconds(const Loom::WidgetManager* manager) {
  // The manager's application is preferred, then the global one; with neither, the time is 0.
  // Frame time is in milliseconds: 20 gives 0.02.
  const Loom::LoomAppBase* app = manager && manager->GetApp() ? manager->GetApp() : Loom::CurrentApp;
  return app ? static_cast<float>(app->mFrameTime / 1000.0) : 0.0f;
}

}  // namespace

Control_Impl_::Control_Impl_(Control* owner, std::string name, std::string group)
    : owner(owner), name(std::move(name)), group(std::move(group)) {}

Control_Impl_::~Control_Impl_() = default;

void Control_Impl_::Update() {
  ScopeProfiler profiler("Control_Impl_::Update()");
  if (appearance_controller && appearance_controller->is_running()) {
    AppearanceController& controller = *appearance_controller;
    controller.update(frame_seconds(GetManager()));
    // Disabled after its own update means the transition has ended. A hiding widget disappears
    // now, and clearing both flags lets set_visible start the next transition.
    if (controller.is_disabled()) {
      if (controller.hiding) SetVisible(false);
      controller.showing = false;
      controller.hiding = false;
    }
    if (!controller.updates_control()) return;
  }
  Widget::Update();
  // A disabled control still gets the framework's update, but not its own hook.
  if (!mDisabled) owner->on_update(frame_seconds(GetManager()));
}

void Control_Impl_::Draw(Loom::Graphics* g) {
  ScopeProfiler profiler("Control_Impl_::Draw()");
  if (appearance_controller && appearance_controller->is_running()) {
    appearance_controller->draw(g);
    if (!appearance_controller->draws_control()) return;
  }
  if (owner->is_appearance_running()) {
    // The nearest running transition above decides whether this control shows at all.
    for (Control* above = parent; above; above = above->parent()) {
      AppearanceController* controller = above->widget()->appearance_controller.get();
      if (controller && controller->is_running()) {
        if (!controller->draws_control()) return;
        // Farther ancestors are not asked: if the nearest running controller draws its controls,
        // an outer one that does not has no say here.
        break;
      }
    }
  }
  owner->on_draw(g);
}

void Control_Impl_::MouseEnter() { owner->on_cursor_enter(); }

void Control_Impl_::MouseLeave() { owner->on_cursor_leave(); }

void Control_Impl_::MouseMove(int x, int y) {
  Widget::MouseMove(x, y);
  owner->on_cursor_move(x, y);
}

// Click counts other than 1 and 2, and other buttons, reach no hook.
void Control_Impl_::MouseDownButton(int x, int y, int button, int clickCount) {
  if (button == kLeftButton) {
    if (clickCount == 1) owner->on_select_press(x, y);
    else if (clickCount == 2) owner->on_open(x, y);
  } else if (button == kRightButton) {
    if (clickCount == 1) owner->on_context_press(x, y);
    else if (clickCount == 2) owner->on_context_open(x, y);
  }
}

void Control_Impl_::MouseUpButton(int x, int y, int button, int clickCount) {
  // The release that ends a double click is not reported.
  if (clickCount != 1) return;
  if (button == kLeftButton) owner->on_select_release(x, y);
  else if (button == kRightButton) owner->on_context_release(x, y);
}

// Goes through activate() rather than the hook, so a repeated call from the framework does not run
// on_activate twice.
void Control_Impl_::Activate() { owner->activate(); }

void Control_Impl_::Deactivate() { owner->deactivate(); }

}  // namespace quern::loom
