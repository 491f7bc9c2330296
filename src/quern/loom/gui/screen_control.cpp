// The root control of a screen.
#include "src/quern/loom/gui/screen_control.h"

#include <boost/make_shared.hpp>

#include "animation/animation_playback.h"
#include "framework/media/fader_effect.h"
#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget_manager.h"
#include "online/web_statistics.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/inactive_screen_drawer.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/file_exists.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/resource_a3d.h"

namespace quern::loom {

namespace {

constexpr int kEnterKey = 13;
constexpr int kEscapeKey = 27;
const Loom::Color kOutlineColour(100, 100, 100, 255);

POINT app_screen_offset() { return Loom::CurrentApp ? Loom::CurrentApp->GetScreenOffset() : POINT{0, 0}; }

}  // namespace

struct ScreenControl::Impl {
  Impl(const std::string& skin_path, BasicScreen* screen) : skin_path(skin_path), screen(screen) {}
  std::string skin_path;
  // Not owned, and may be null: drawing, events and the fader check it first.
  BasicScreen* screen;
  std::string heat_map_group;
  std::string heat_map_location;
  bool modal_fade = true;
  std::shared_ptr<Loom::Image> background_image;
  // A render without an animation until a background is loaded.
  boost::shared_ptr<a3d::AnimationRender> background_animation = boost::make_shared<a3d::AnimationRender>();
  // The last image taken from a path or node, while background_image may hold one the screen has
  // set.
  std::shared_ptr<Loom::Image> loaded_image;
  // Only records what set_popup was given; update_fader_ and handle_event ask the screen itself.
  bool popup = false;
  boost::shared_ptr<InactiveScreenDrawer> inactive_drawer;
  // Cleared when creation yields no drawer, so on_update does not try again each frame until
  // enable_inactive_drawer asks for it.
  bool inactive_drawer_wanted = true;
  FaderFactory fader_factory;
};

ScreenControl::ScreenControl(const std::string& skin_path, BasicScreen* screen)
    : Control(skin_path, kLangPropertyManagerId), impl_(new Impl{skin_path, screen}) {}

ScreenControl::~ScreenControl() = default;

// Loads at once, without waiting for activation. With an empty path the present background stays.
void ScreenControl::set_skin_path(const std::string& skin_path) {
  impl_->skin_path = skin_path;
  load_background_();
}

const std::string& ScreenControl::skin_path() const { return impl_->skin_path; }
BasicScreen* ScreenControl::screen() const { return impl_->screen; }

const boost::shared_ptr<a3d::AnimationRender>& ScreenControl::background_animation() const {
  return impl_->background_animation;
}

// The reference allows the image to be replaced directly, but only set_background_image also marks
// the widget dirty.
std::shared_ptr<Loom::Image>& ScreenControl::background_image() { return impl_->background_image; }

void ScreenControl::set_background_image(const std::shared_ptr<Loom::Image>& image) {
  impl_->background_image = image;
  widget()->MarkDirty();
}

// Centres the control with its size at this moment, so the dimensions must be set first and a
// later resize does not centre it again. On a screen 800 wide, a control 400 wide with an offset
// of 80 lands at 400 - 200 - 80 = 120. Passing false clears the flag and leaves the position.
void ScreenControl::set_popup(bool popup) {
  impl_->popup = popup;
  if (!popup) return;
  const math::Dimensions2<int>* size = screen_size();
  const math::Dimensions2<int> screen = size ? *size : math::Dimensions2<int>();
  const math::Dimensions2<int> own = dimensions();
  const POINT offset = app_screen_offset();
  set_position({screen.width / 2 - own.width / 2 - offset.x, screen.height / 2 - own.height / 2 - offset.y});
}

bool ScreenControl::is_popup() const { return impl_->popup; }

void ScreenControl::set_fader_factory(const FaderFactory& factory) { impl_->fader_factory = factory; }

void ScreenControl::set_heat_map(const std::string& group, const std::string& location) {
  impl_->heat_map_group = group;
  impl_->heat_map_location = location;
}

void ScreenControl::set_modal_fade(bool on) { impl_->modal_fade = on; }
bool ScreenControl::modal_fade() const { return impl_->modal_fade; }

void ScreenControl::enable_inactive_drawer() {
  // Before a drawer exists this flag is all that changes, and the next on_update creates the
  // drawer.
  impl_->inactive_drawer_wanted = true;
  if (InactiveScreenDrawer* drawer = impl_->inactive_drawer.get()) {
    drawer->set_enabled(true);
    drawer->set_visible(true);
  }
}

void ScreenControl::disable_inactive_drawer() {
  impl_->inactive_drawer_wanted = false;
  if (InactiveScreenDrawer* drawer = impl_->inactive_drawer.get()) {
    drawer->set_enabled(false);
    drawer->set_visible(false);
  }
}

boost::shared_ptr<InactiveScreenDrawer> ScreenControl::inactive_drawer() const { return impl_->inactive_drawer; }

void ScreenControl::on_update(float seconds) {
  Control::on_update(seconds);
  if (impl_->background_animation->has_animation()) impl_->background_animation->update(seconds);
  // Created on the first update and not in the constructor, then kept for the life of the control.
  if (!impl_->inactive_drawer && impl_->inactive_drawer_wanted) {
    impl_->inactive_drawer = create_inactive_screen_drawer(impl_->screen);
    if (!impl_->inactive_drawer) impl_->inactive_drawer_wanted = false;
  }
}

std::shared_ptr<Loom::BlackWidgetsFaderEffect> ScreenControl::create_fader() {
  if (impl_->fader_factory) return impl_->fader_factory();
  return std::make_shared<Loom::BlackWidgetsFaderEffect>();
}

// Tries the sources in order: the common skin's animation for the node, the node's path taken as a
// file name, then the screen skin's image. Runs on each activation as well as on a new skin path,
// so it must tolerate a background that is already there.
void ScreenControl::load_background_() {
  const std::string& path = impl_->skin_path;
  if (!path.empty()) {
    const std::string animation_node = path + "/backgroundA3D-image";
    Skin& common = common_skin();
    // Read only so the property editor offers the attribute.
    common.value(animation_node, "path", "");
    // Replaces the previous render even if the new one has no animation. The result is used
    // unchecked here, in on_update and in on_draw, so it must not be null.
    impl_->background_animation = common.animation_render(animation_node);
    if (!impl_->background_animation->has_animation()) {
      std::string literal;
      // The existence test runs first, and the value is fetched into literal only when the
      // attribute is there.
      if (common.value_exist(animation_node + "/@path") && !(literal = common.value(animation_node, "path", "")).empty()) {
        load_literal_background_(literal);
      } else if (!impl_->background_image) {
        // Only the screen skin's image background is left; one the screen set stays.
        const std::string image_node = path + "/background-image";
        // The images come from the control's own skin, while the animation and the literal path
        // come from the common one.
        Skin& screen_skin = skin();
        if (screen_skin.value_exist_at(image_node, "path") && !screen_skin.value(image_node, "path", "").empty()) {
          impl_->loaded_image = screen_skin.image_at(image_node, true);
          impl_->background_image = impl_->loaded_image;
        } else {
          impl_->background_image = screen_skin.find_image(path + "/background");
        }
      }
    }
  }
  const math::Dimensions2<int> own = dimensions();
  // Only a control without any size takes the image's; a size set elsewhere stays, and on_draw
  // stretches the image to it.
  if (own.width == 0 && own.height == 0 && impl_->background_image) {
    set_dimensions({impl_->background_image->GetWidth(), impl_->background_image->GetHeight()});
  }
}

// An existing ".a3d" file is the animation; a name whose ".a3d" exists too; anything else is
// tried as an image.
void ScreenControl::load_literal_background_(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (file_exists(path)) {
    // The npos test must come first, because substr would throw for a name without a dot.
    if (dot != std::string::npos && path.substr(dot) == ".a3d") {
      impl_->background_animation->set_animation(load_a3d_animation(path));
      return;
    }
  } else if (file_exists(path + ".a3d")) {
    // For example, "menu/back" is not a file itself but "menu/back.a3d" is.
    impl_->background_animation->set_animation(load_a3d_animation(path + ".a3d"));
    return;
  }
  // Unlike the skin's image, this replaces a background the screen has set.
  impl_->loaded_image = common_skin().load_image(path, true);
  impl_->background_image = impl_->loaded_image;
}

void ScreenControl::on_activate() {
  Control::on_activate();
  load_background_();
}

void ScreenControl::on_deactivate() { Control::on_deactivate(); }

// Called on every draw, so the overlay follows changes of the top screen. With modal fade on, a
// popup on top takes the overlay; with it off, an ordinary top screen removes one that belongs to
// another widget. A popup with modal fade off leaves the overlay as it is.
void ScreenControl::update_fader_() {
  Loom::WidgetManager* widgets = widget()->GetManager();
  if (!widgets || !impl_->screen) return;
  if (impl_->modal_fade) {
    // The target comparison keeps a new fader from being created on each frame once this widget
    // has the overlay.
    if (impl_->screen->is_popup() && impl_->screen->is_top() && widgets->GetFaderTarget() != widget()) {
      widgets->SetEditOverlay(widget(), create_fader());
    }
  } else if (widgets->GetFaderTarget() && widgets->GetFaderTarget() != widget() && impl_->screen->is_top() &&
             !impl_->screen->is_popup()) {
    widgets->SetEditOverlay(nullptr, nullptr);
  }
}

void ScreenControl::on_draw(Loom::Graphics* g) {
  const math::Dimensions2<int> own = dimensions();
  if (Loom::CurrentApp && Loom::CurrentApp->mShowOutlines) {
    const Loom::Color previous = g->GetColor();
    g->SetColor(kOutlineColour);
    // The control's own rectangle: g is already placed at its corner.
    g->FillRect(0, 0, own.width, own.height);
    g->SetColor(previous);
  }
  update_fader_();
  // An animation takes precedence over the image, and the screen's own drawing comes last so that
  // it lies on top.
  if (impl_->background_animation->has_animation()) {
    impl_->background_animation->render(*g);
  } else if (const std::shared_ptr<Loom::Image>& image = impl_->background_image) {
    // An exact fit is drawn unscaled; any other size is stretched to the control without keeping
    // its proportions.
    if (image->GetWidth() == own.width && image->GetHeight() == own.height) {
      g->DrawImage(image.get(), 0, 0);
    } else {
      g->DrawImage(image.get(), 0, 0, own.width, own.height);
    }
  }
  if (impl_->screen) impl_->screen->on_draw(g);
}

EventFilterResult ScreenControl::filter_event(const events::Event& event) {
  // Presses are reported only when set_heat_map gave a location and the screen is on top. The
  // result is the same for every event, so reporting has no influence on the event's path.
  if (!impl_->heat_map_location.empty() && impl_->screen && impl_->screen->is_top()) {
    if (const auto* press = dynamic_cast<const SelectPressEvent*>(&event)) {
      const POINT offset = app_screen_offset();
      // Adds the offset that set_popup subtracts, turning the position back into whole-screen
      // coordinates.
      WebStatistics::instance().post_heatmap(impl_->heat_map_group, impl_->heat_map_location,
                                             press->position()->x + offset.x, press->position()->y + offset.y);
    }
  }
  return EventFilterResult(true);
}

EventHandleResult ScreenControl::handle_event(const events::Event& event) {
  BasicScreen* screen = impl_->screen;
  if (!screen || !screen->is_activated()) return EventHandleResult(false);
  const bool top = screen->is_top();
  // The screen's hooks run only for events that no other control has handled, so a click on a
  // button does not also count as a click on the screen.
  if (top && !event.handled_by()) {
    if (dynamic_cast<const SelectPressEvent*>(&event)) {
      screen->on_click();
    } else if (const auto* key = dynamic_cast<const KeyPressEvent*>(&event)) {
      if (key->key() == kEnterKey) screen->on_enter();
      if (key->key() == kEscapeKey) screen->on_escape();
    }
  }
  // An activated popup claims the event even when it is not on top. Being claimed does not depend
  // on whether a hook ran.
  return EventHandleResult(screen->is_popup() || top);
}

void ScreenControl::on_cursor_move(int x, int y) {
  // Passed on without asking whether the screen is activated or on top, unlike presses and keys.
  if (impl_->screen) impl_->screen->on_cursor_move(x, y);
}

}  // namespace quern::loom
