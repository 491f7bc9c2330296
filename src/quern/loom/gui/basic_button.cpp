/*
 * Turns cursor events into a button's active and selected states, its clicks and its sounds.
 * Position events go to on_position_, which tracks whether the cursor is over the button; a press
 * selects, and the release runs the click and deselects. Both rely on hit_test, which narrows the
 * control's own test by an optional mask. State changes go through the on_ hooks, which play the
 * state's sound or run the stored callbacks, except when hiding clears an active button.
 */
#include "src/quern/loom/gui/basic_button.h"

#include <utility>

#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/path_utils.h"
#include "framework/shell/widget_manager.h"
#include "q/log.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/image_masks.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/named_sounds.h"

namespace quern::loom {

// own_cursor means the button sets the application's cursor itself; cursor_shown means it has done
// so and still has to put it back. engaged is set by entering or pressing and, unlike selected, is
// not cleared by a release.
struct BasicButton::Impl {
  Action click;
  Action double_click;
  Activation activation;
  bool selected = false;
  bool active = false;
  std::shared_ptr<Loom::Image> input_mask;
  std::string sound_path;
  SoundPlayer sound_player;
  bool own_cursor = false;
  bool cursor_shown = false;
  bool engaged = false;
};

namespace {

// Falls back to the current application when the widget has no manager or the manager no
// application. The result can still be null, so callers test it.
Loom::LoomAppBase* app_of(const Control& control) {
  Loom::WidgetManager* manager = control.widget()->GetManager();
  return manager && manager->GetApp() ? manager->GetApp() : Loom::CurrentApp;
}

}  // namespace

BasicButton::BasicButton() : impl_(std::make_unique<Impl>()) { set_finger_cursor(true); }

BasicButton::BasicButton(Control* parent, const std::string& skin_path, const std::string& group)
    : Control(parent, skin_path, group), impl_(std::make_unique<Impl>()) {
  Skin& s = skin();
  // A copy: the mask must not follow later drawing into the resource.
  if (std::shared_ptr<Loom::Image> found = s.find_image(skin_path + "/input_mask")) {
    auto copy = std::make_shared<Loom::MemoryImage>();
    draw_copy(*copy, *found);
    impl_->input_mask = copy;
  }
  if (s.value_exist_at(skin_path + "/sound", "path")) {
    // A missing state sound is written as a silent placeholder under this name: it must stay
    // inside the data folder.
    const std::string name = s.value(skin_path + "/sound", "path", "");
    // A refused name leaves the sound path empty, and play_state_sound then gives the bare state
    // word to the sound player, if one is set.
    if (Loom::IsContainedName(name))
      impl_->sound_path = s.path(skin_path + "/sound");
    else
      log_warning.record() << skin_path << ": sound path \"" << name
                           << "\" refused: a drive, a leading slash or \"..\" leaves the data folder" << std::endl;
  }
  set_finger_cursor(true);
}

BasicButton::~BasicButton() {
  // Without this, a button destroyed under the cursor would leave its cursor kind set in the
  // application.
  if (impl_->own_cursor && impl_->cursor_shown) set_cursor_kind_(0);
}

void BasicButton::set_on_click(Action action) { impl_->click = std::move(action); }
void BasicButton::set_on_double_click(Action action) { impl_->double_click = std::move(action); }
void BasicButton::set_on_activation(Activation activation) { impl_->activation = std::move(activation); }
void BasicButton::set_sound_player(SoundPlayer player) { impl_->sound_player = std::move(player); }
void BasicButton::set_sound_path(const std::string& path) { impl_->sound_path = path; }

// With a mask, the cursor is set from on_position_, which asks hit_test, so it follows the shape
// of the mask and not the whole widget.
void BasicButton::set_input_mask(std::shared_ptr<Loom::Image> mask) {
  if (mask) {
    clear_finger_cursor();
    impl_->own_cursor = true;
  } else {
    set_finger_cursor(true);
  }
  impl_->input_mask = std::move(mask);
}

void BasicButton::use_hit_test_cursor() {
  clear_finger_cursor();
  impl_->own_cursor = true;
}

void BasicButton::use_widget_cursor() {
  set_finger_cursor(true);
  impl_->own_cursor = false;
}

// Selecting from code also counts as a click, whereas a press with the cursor clicks only at its
// release.
void BasicButton::set_selected(bool selected) {
  if (selected == impl_->selected) return;
  impl_->selected = selected;
  if (selected) {
    on_selected();
    on_click();
  } else {
    on_deselected();
  }
}

// The flag falls before the hook here, so on_deselected sees the button unselected, the reverse of
// the order on a release.
void BasicButton::deselect() {
  if (!impl_->selected) return;
  impl_->selected = false;
  on_deselected();
}

bool BasicButton::is_selected() const { return impl_->selected; }
bool BasicButton::is_active() const { return impl_->active; }
bool BasicButton::is_engaged() const { return impl_->engaged; }
void BasicButton::set_engaged(bool engaged) { impl_->engaged = engaged; }

// The first match wins: disabled hides the other states, and a selected button under the cursor
// gives 2, not 1. state_name turns these numbers into words.
int BasicButton::state() const {
  if (!is_enabled()) return 3;
  if (impl_->selected) return 2;
  return impl_->active ? 1 : 0;
}

bool BasicButton::hit_test(const math::Point2<int>& p) {
  if (!Control::hit_test(p)) return false;
  if (!impl_->input_mask) return true;
  const math::Point2<int> a = absolute_position();
  // The mask is read in the button's own pixels: a point at (130, 45) on a button at (100, 40)
  // tests mask pixel (30, 5).
  return opaque_at(*impl_->input_mask, {p.x - a.x, p.y - a.y});
}

boost::shared_ptr<Control> BasicButton::tooltip() {
  return impl_->active ? Control::tooltip() : boost::shared_ptr<Control>();
}

EventFilterResult BasicButton::filter_event(const events::Event& event) {
  return EventFilterResult(dynamic_cast<const events::CursorEvent*>(&event) != nullptr);
}

// Events that are not cursor events come back unhandled. The taken flag blocks presses, clicks and
// double clicks, but not the bookkeeping that ends an earlier state.
EventHandleResult BasicButton::handle_event(const events::Event& event) {
  EventHandleResult result;
  const auto* cursor = dynamic_cast<const CursorEvent*>(&event);
  if (!cursor) return result;
  // Another control handled it earlier in this delivery.
  const bool taken = event.handled_by() != nullptr;
  // Passed on even when taken, because a button that was active must learn that the cursor now
  // belongs to another control.
  if (dynamic_cast<const PositionEvent*>(&event)) return on_position_(*cursor->position(), taken);

  if (dynamic_cast<const SelectPressEvent*>(&event)) {
    if (taken || !hit_test(*cursor->position())) return result;
    impl_->engaged = true;
    // A press on a button still selected (its release went missing) deselects it.
    const bool was_selected = impl_->selected;
    impl_->selected = !was_selected;
    was_selected ? on_deselected() : on_selected();
    return result.set_handled(true);
  }
  if (dynamic_cast<const SelectReleaseEvent*>(&event)) {
    // A release matters only to a button whose press was seen. It ends the selection wherever the
    // cursor is, so dragging off the button before letting go cancels the click.
    if (!impl_->selected) return result;
    if (!taken) {
      // The click runs before the deselection, so its callback still finds the button selected.
      if (hit_test(*cursor->position())) on_click();
      result.set_handled(true);
    }
    // The hook still sees the button selected.
    on_deselected();
    impl_->selected = false;
    return result;
  }
  if (dynamic_cast<const OpenEventA*>(&event)) {
    if (taken || !hit_test(*cursor->position())) return result;
    on_double_click();
    return result.set_handled(true);
  }
  return result;
}

// The hooks run only when the cursor enters or leaves, not on each move. A position taken by
// another control counts as outside.
EventHandleResult BasicButton::on_position_(const math::Point2<int>& p, bool taken) {
  EventHandleResult result;
  const bool over = !taken && hit_test(p);
  if (over) {
    if (!impl_->active) {
      impl_->engaged = true;
      impl_->active = true;
      on_activated();
    }
    result.set_handled(true);
  } else if (impl_->active) {
    impl_->engaged = false;
    impl_->active = false;
    on_deactivated();
  }
  if (impl_->own_cursor) {
    if (over) {
      Loom::LoomAppBase* app = app_of(*this);
      // The application's cursor kind is checked as well as the flag, so the kind is set again if
      // something else changed it while the cursor stayed over the button.
      if (!(impl_->cursor_shown && app && app->GetCursorKind() == 1)) {
        set_cursor_kind_(1);
        impl_->cursor_shown = true;
      }
    } else {
      hide_cursor_();
    }
  }
  return result;
}

void BasicButton::set_cursor_kind_(int kind) {
  if (Loom::LoomAppBase* app = app_of(*this)) app->SetCursorKind(kind);
}

void BasicButton::hide_cursor_() {
  // A button that did not set the cursor must not reset it, or each move outside it would undo the
  // cursor of the button that did.
  if (!impl_->cursor_shown) return;
  set_cursor_kind_(0);
  impl_->cursor_shown = false;
}

void BasicButton::on_visibility_changed() {
  Control::on_visibility_changed();
  if (is_visible()) return;
  // Has to come before the flags are cleared: hide_cursor_ does nothing once cursor_shown is
  // false.
  if (impl_->own_cursor) hide_cursor_();
  // Hidden: the states go quietly, without hooks.
  if (impl_->active) {
    impl_->active = false;
    impl_->selected = false;
    impl_->cursor_shown = false;
    impl_->engaged = false;
  }
}

// Unlike hiding, disabling an active button runs the deactivation hook, so its sound and the
// activation callback follow. The selected flag stays, though state reports disabled first.
void BasicButton::on_enabled_changed() {
  Control::on_enabled_changed();
  if (is_enabled()) return;
  if (impl_->active) {
    impl_->engaged = false;
    impl_->active = false;
    on_deactivated();
  }
  if (impl_->own_cursor) hide_cursor_();
}

void BasicButton::on_selected() { play_state_sound("selected"); }
void BasicButton::on_deselected() { play_state_sound("deselected"); }

void BasicButton::on_activated() {
  play_state_sound("activated");
  if (impl_->activation) impl_->activation(true);
}

void BasicButton::on_deactivated() {
  play_state_sound("deactivated");
  if (impl_->activation) impl_->activation(false);
}

void BasicButton::on_click() {
  if (impl_->click) impl_->click();
}

void BasicButton::on_double_click() {
  if (impl_->double_click) impl_->double_click();
}

// With a path such as "button_%state%.ogg", the word "activated" gives "button_activated.ogg",
// which goes to the sound player if there is one and otherwise to play_sound. Without a path the
// player gets the bare word, and without either the button is silent.
void BasicButton::play_state_sound(const std::string& word) {
  if (impl_->sound_path.empty()) {
    if (impl_->sound_player) impl_->sound_player(word);
    return;
  }
  std::string name = impl_->sound_path;
  PathPlaceholderMap placeholders;
  placeholders.set("%state%", word);
  placeholders.apply(name);
  if (impl_->sound_player) impl_->sound_player(name);
  else play_sound(name, false, true);
}

// Names the values of state. The hooks pass their own words for sounds, such as "activated" where
// this gives "active". Other numbers give an empty string.
std::string state_name(int state) {
  switch (state) {
    case 0:
      return "normal";
    case 1:
      return "active";
    case 2:
      return "selected";
    case 3:
      return "disabled";
    default:
      return std::string();
  }
}

}  // namespace quern::loom
