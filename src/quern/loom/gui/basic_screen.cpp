// The basic screen: skin resources, root control, effects and resource group around the
// stack's hooks.
#include "src/quern/loom/gui/basic_screen.h"

#include <boost/make_shared.hpp>

#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget_manager.h"
#include "q/exception.h"
#include "q/resources/group_resource_manager.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/app_resources.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/grm_loading_screen.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_effect.h"
#include "src/quern/loom/gui/screen_effect_control.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"

namespace quern::loom {

namespace {

constexpr char kBasicScreenSource[] = "..\\src\\quern\\loom\\gui\\BasicScreen";
constexpr int kAllWidgetFlags = 63;

// The application's screen offset with both signs flipped, so an offset of (10, 5) gives (-10,
// -5). Controls placed at this point cancel the offset. Without a running application it is (0,
// 0).
math::Point2<int> negative_screen_offset() {
  if (!Loom::CurrentApp) return {0, 0};
  const POINT offset = Loom::CurrentApp->GetScreenOffset();
  return {-offset.x, -offset.y};
}

math::Dimensions2<int> screen_dimensions() {
  const math::Dimensions2<int>* size = screen_size();
  return size ? *size : math::Dimensions2<int>();
}

}  // namespace

// Owns the root control and the effect control. Effects are held by plain pointer and never
// deleted in this file; a null pointer means that no effect of that kind is playing.
struct BasicScreen_Impl_ {
  BasicScreen* owner;
  std::string screen_skin_path;
  std::string resource_group;
  std::set<std::string> resource_groups;
  std::unique_ptr<ScreenControl> control;
  ScreenEffect* push_effect = nullptr;
  std::unique_ptr<ScreenEffectControl> effect_control;
  ScreenEffect* pop_effect = nullptr;

  // Takes ownership of given. The screen is still being constructed and its m is not set yet, so a
  // control built here may keep the owner pointer but must not call back into the screen.
  BasicScreen_Impl_(BasicScreen* owner, const std::string& path, ScreenControl* given)
      : owner(owner), screen_skin_path(path) {
    // Held first: a skin that fails to load leaves no control behind.
    control.reset(given);
    {
      ScopeProfiler scope("BasicScreen_Impl_() skin().load_resources(screen_skin_path)");
      if (!path.empty()) skin().load_resources(path);
      if (given && !path.empty()) control->set_skin_path(path);
    }
    // A control made here gets the path through its constructor, while a given one received it
    // above through set_skin_path. Either way the skin resources are loaded first.
    if (!control) control.reset(new ScreenControl(path, owner));
    control->set_position(negative_screen_offset());
    effect_control.reset(new ScreenEffectControl());
    effect_control->set_position(negative_screen_offset());
    effect_control->set_dimensions(screen_dimensions());
  }
  // Both controls go before the skin resources they may draw from. The release matches the load in
  // the constructor, and an empty path does neither.
  ~BasicScreen_Impl_() {
    ScopeProfiler scope("BasicScreen_Impl_::~BasicScreen_Impl_()");
    effect_control.reset();
    control.reset();
    if (!screen_skin_path.empty()) skin().release_resources(screen_skin_path);
  }

  // Null while the screen is not in a loom screen system; callers then skip adding or removing
  // widgets.
  Loom::WidgetManager* widgets() const {
    ScreenSystem* system = owner->loom_system();
    return system ? system->widget_manager() : nullptr;
  }
};

BasicScreen::BasicScreen() : BasicScreen(std::string()) {}

BasicScreen::BasicScreen(const std::string& screen_skin_path) : BasicScreen(screen_skin_path, nullptr) {}

BasicScreen::BasicScreen(const std::string& screen_skin_path, ScreenControl* control)
    : m(new BasicScreen_Impl_(this, screen_skin_path, control)) {
  // A new screen stays out of updating, drawing and input until show() switches it on.
  set_taking_part_(false);
}

BasicScreen::~BasicScreen() = default;

ScreenControl* BasicScreen::control() const {
  if (!m->control) {
    throw_logic_error(ThrowSite{kBasicScreenSource, __LINE__, "quern::loom::BasicScreen::control"}, "There is no control installed.");
  }
  return m->control.get();
}

ScreenSystem* BasicScreen::loom_system() const { return dynamic_cast<ScreenSystem*>(screen_system()); }

const std::string& BasicScreen::screen_skin_path() const { return m->screen_skin_path; }

math::Dimensions2<int> BasicScreen::control_dimensions() const { return control()->dimensions(); }

// Both masks are overwritten as a whole, so a change made by set_input_blocked lasts only until
// the next show() or hide().
void BasicScreen::set_taking_part_(bool taking_part) {
  Control_Impl_* widget = control()->widget();
  widget->GetFlagMasks().add = taking_part ? kAllWidgetFlags : 0;
  widget->GetFlagMasks().remove = taking_part ? 0 : kAllWidgetFlags;
}

// Links effect and effect control in both directions. Callers do this before they start the
// effect, so it has its host from the beginning. The push and pop effects share this one control.
void BasicScreen::lay_effect_control_(ScreenEffect* effect) {
  if (Loom::WidgetManager* widgets = m->widgets()) widgets->AddWidget(m->effect_control->widget());
  m->effect_control->set_effect(effect);
  effect->set_host(m->effect_control.get());
}

// Gathers the group names afresh on each start, then either pushes a loading screen or activates
// the control at once. The names stay stored because show() uses them later.
void BasicScreen::start() {
  m->resource_groups.clear();
  collect_resource_groups(m->resource_groups);
  if (!m->resource_groups.empty() && screen_system()) {
    if (const boost::shared_ptr<GrmLoadingScreen> loading = create_loading_screen()) {
      // This screen stays hidden under the loading screen until that one pops itself.
      loading->set_groups(m->resource_groups);
      // Set before the push, so it is in place however soon loading ends. It captures a plain
      // this, so the screen must still exist when the callback runs.
      loading->set_done_callback([this] { activate_control(); });
      screen_system()->push(loading);
      return;
    }
  }
  activate_control();
}

boost::shared_ptr<GrmLoadingScreen> BasicScreen::create_loading_screen() {
  return boost::make_shared<GrmLoadingScreen>();
}

void BasicScreen::stop() { control()->deactivate(); }

// The push here and the pop in unload() must balance: pop_group takes no name and relies on the
// group being the one pushed last.
void BasicScreen::load() {
  if (!m->resource_group.empty()) resource_manager()->push_group(m->resource_group);
}

void BasicScreen::unload() {
  if (!m->resource_group.empty()) resource_manager()->pop_group();
}

// Restarts the clock of each group that start() collected; names the resource manager does not
// know are skipped.
void BasicScreen::show() {
  set_taking_part_(true);
  for (const std::string& name : m->resource_groups) {
    if (const std::shared_ptr<resources::Group> group = resource_manager()->group(name)) group->restart_clock();
  }
}

// A push effect cut short by hiding is ended here, and the control that on_pushed hid is made
// visible again. on_push_effect_done is not called in this case.
void BasicScreen::hide() {
  if (m->push_effect) {
    end_push_effect_();
    control()->set_visible(true);
  }
  set_taking_part_(false);
}

void BasicScreen::on_activated() {
  if (ScreenSystem* system = loom_system()) system->set_cursor_kind(0);
  control()->set_popup(is_popup());
}

// Needs a push effect to be set. The pointer is cleared before the screen system is told of the
// change, so the effect no longer counts as playing by then.
void BasicScreen::end_push_effect_() {
  if (Loom::WidgetManager* widgets = m->widgets()) widgets->RemoveWidget(m->effect_control->widget());
  m->push_effect->set_running(false);
  m->push_effect->stop();
  m->push_effect = nullptr;
  if (ScreenSystem* system = loom_system()) system->note_screens_changed();
}

// Finds the end of an effect by polling its running flag. After a push effect the control appears;
// after a pop effect it stays hidden and the screen leaves the stack.
void BasicScreen::on_calculate() {
  if (m->push_effect && !m->push_effect->is_running()) {
    end_push_effect_();
    control()->set_visible(true);
    on_push_effect_done();
  }
  if (m->pop_effect && !m->pop_effect->is_running()) {
    if (Loom::WidgetManager* widgets = m->widgets()) widgets->RemoveWidget(m->effect_control->widget());
    m->pop_effect->set_running(false);
    m->pop_effect->stop();
    m->pop_effect = nullptr;
    on_pop_effect_done();
    control()->set_visible(false);
    // pop_top takes whichever screen is on top, so this one must still be there. It stays the last
    // step, so nothing here touches the screen once it has left the stack.
    if (screen_system()) screen_system()->pop_top();
  }
}

void BasicScreen::on_pushed() {
  m->push_effect = create_push_effect();
  if (!m->push_effect) return;
  lay_effect_control_(m->push_effect);
  m->push_effect->start();
  // on_calculate takes an effect that is not running as finished, so the flag must be up before
  // the next calculate pass.
  m->push_effect->set_running(true);
  control()->set_visible(false);
}

// With a pop effect the screen stays stacked until on_calculate sees the effect end. Without one,
// close(false) leaves the screen where it is.
void BasicScreen::close(bool pop_when_no_effect) {
  m->pop_effect = create_pop_effect();
  if (m->pop_effect) {
    lay_effect_control_(m->pop_effect);
    control()->set_visible(false);
    m->pop_effect->start();
    m->pop_effect->set_running(true);
    return;
  }
  if (pop_when_no_effect) pop();
}

// Each half is truncated on its own: a 401 by 300 popup on a 1024 by 768 screen with no offset
// lands at (512 - 200, 384 - 150) = (312, 234).
void BasicScreen::place_control() {
  if (!is_popup()) {
    control()->set_position(negative_screen_offset());
    return;
  }
  const math::Dimensions2<int> screen = screen_dimensions();
  const math::Dimensions2<int> size = control()->dimensions();
  const math::Point2<int> offset = negative_screen_offset();
  control()->set_position({screen.width / 2 - size.width / 2 + offset.x, screen.height / 2 - size.height / 2 + offset.y});
}

void BasicScreen::activate_control() { control()->activate(); }

// The base adds the screen's own group. An override that adds more names must call it too, or that
// group is not loaded by the loading screen.
void BasicScreen::collect_resource_groups(std::set<std::string>& groups) {
  if (!m->resource_group.empty()) groups.insert(m->resource_group);
}

// Writing through this reference changes only the name and neither pushes nor pops. While the
// screen is stacked, use set_resource_group to keep the two balanced.
std::string& BasicScreen::resource_group() { return m->resource_group; }

// On a stacked screen the old group is popped before the new one is pushed, so the count still
// fits the later unload(). Off the stack only the name changes, and load() pushes it.
void BasicScreen::set_resource_group(const std::string& name) {
  if (screen_system() && !m->resource_group.empty()) resource_manager()->pop_group();
  m->resource_group = name;
  if (screen_system() && !name.empty()) resource_manager()->push_group(name);
}

void BasicScreen::show_control(bool visible) { control()->set_visible(visible); }

void BasicScreen::hide_control() { control()->set_visible(false); }

void BasicScreen::set_input_blocked(bool blocked) {
  Control_Impl_* widget = control()->widget();
  if (blocked) {
    widget->GetFlagMasks().remove |= Loom::kWidgetAllowMouse;
  } else {
    widget->GetFlagMasks().add |= Loom::kWidgetAllowMouse;
  }
  widget->MarkDirty();
}

// Takes only the widget away. The effect pointers and running flags stay, so on_calculate still
// finishes the effect.
void BasicScreen::remove_effect_control() {
  if (Loom::WidgetManager* widgets = m->widgets()) widgets->RemoveWidget(m->effect_control->widget());
}

}  // namespace quern::loom
