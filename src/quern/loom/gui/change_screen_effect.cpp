// The change-screen cover: its four states, the system paused from cover start to the end of
// uncovering, and the cover control that follows the top screen's root control.
#include "src/quern/loom/gui/change_screen_effect.h"

#include <algorithm>

#include "animation/animation_playback.h"
#include "framework/media/color.h"
#include "framework/shell/loom_app_base.h"
#include "q/log.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/resource_a3d.h"

namespace quern::loom {

// The record is the cover control itself, so it can be laid over a screen.
struct ChangeScreenEffect::Impl : Control {
  Impl(quern::screens::ScreenSystem* system, const std::string& cover_path) : system(system) {
    cover.set_animation(load_a3d_animation(cover_path));
    set_position({0, 0});
    if (Loom::CurrentApp) set_dimensions({Loom::CurrentApp->mWidth, Loom::CurrentApp->mHeight});
  }

  void on_draw(Loom::Graphics* g) override {
    Control::on_draw(g);
    if (enabled && state != kIdle) cover.render(*g);
  }

  static void log(const char* line) { quern::screens::screen_system_log().record() << line << std::endl; }

  // Pausing comes first so that the requests stay held while the cover plays. Without animation,
  // cover_complete and with it the change callback run within this same call.
  void cover_start() {
    log("ChangeScreenEffect::Impl::before_change_effect_start()");
    system->pause();
    // The previous change left this set. Still true, it would send kCovered on to uncovering at
    // the next update, before the held requests had run.
    queue_applied = false;
    if (animated) {
      cover.set_time(0);
      state = kCovering;
    } else {
      cover_complete();
    }
  }

  void cover_complete() {
    log("ChangeScreenEffect::Impl::before_change_effect_complete()");
    // Setting the same time again restarts the cover's sounds there.
    cover.set_time(cover.time());
    // Set ahead of the callback, because can_change and begin let the change through in kCovered
    // and the callback may lead straight to them.
    state = kCovered;
    if (change_callback) change_callback();
  }

  void uncover_start() {
    log("ChangeScreenEffect::Impl::after_change_effect_start()");
    state = kUncovering;
    cover.set_time(cover.play_time());
  }

  // Ends the pause that began in cover_start, then puts back the settings meant for one change.
  // They last until here so that uncovering still shows the one-time colour.
  void uncover_complete() {
    log("ChangeScreenEffect::Impl::after_change_effect_completed");
    system->resume();
    state = kIdle;
    if (restore_animated) {
      animated = saved_animated;
      restore_animated = false;
    }
    if (restore_color) {
      cover.set_color(saved_color.mRed, saved_color.mGreen, saved_color.mBlue, saved_color.mAlpha);
      restore_color = false;
    }
  }

  // While the cover shows, it lies in the top screen's root control and spans the window.
  void place() {
    // A top that is missing or is not a BasicScreen gives null, and the cover is then taken out of
    // the tree.
    auto* top = enabled && state != kIdle ? dynamic_cast<BasicScreen*>(system->top().get()) : nullptr;
    if (!top) {
      remove_from_parent();
      return;
    }
    ScreenControl* root = top->control();
    if (parent() == root) return;
    remove_from_parent();
    root->add_child(this);
    // A child's position counts from its parent, so the root's own offset is taken back: a root at
    // (40, 25) puts the cover at (-40, -25).
    const math::Point2<int> at = root->position();
    set_position({-at.x, -at.y});
  }

  quern::screens::ScreenSystem* system;
  int state = kIdle;
  bool queue_applied = false;
  a3d::AnimationRender cover;
  bool enabled = true;
  bool animated = true;
  bool saved_animated = false;
  bool restore_animated = false;
  Loom::Color saved_color;
  bool restore_color = false;
  boost::function<void()> change_callback;
};

ChangeScreenEffect::ChangeScreenEffect(quern::screens::ScreenSystem* system, const std::string& cover_path)
    : m(new Impl(system, cover_path)) {}

ChangeScreenEffect::~ChangeScreenEffect() = default;

void ChangeScreenEffect::set_change_callback(const boost::function<void()>& callback) {
  m->change_callback = callback;
}

bool ChangeScreenEffect::is_enabled() const { return m->enabled; }
void ChangeScreenEffect::set_enabled(bool enabled) { m->enabled = enabled; }
bool ChangeScreenEffect::is_animated() const { return m->animated; }

// With animation on, a call with (false, true) saves true, and uncover_complete returns to it
// after the change.
void ChangeScreenEffect::set_animated(bool animated, bool only_for_next_change) {
  if (animated == m->animated) return;
  m->saved_animated = m->animated;
  m->restore_animated = only_for_next_change;
  m->animated = animated;
}

void ChangeScreenEffect::set_color(const Loom::Color& color, bool only_for_next_change) {
  m->saved_color = m->cover.color();
  m->restore_color = only_for_next_change;
  m->cover.set_color(color.mRed, color.mGreen, color.mBlue, color.mAlpha);
}

bool ChangeScreenEffect::is_active() const { return m->state != kIdle; }
int ChangeScreenEffect::state() const { return m->state; }

bool ChangeScreenEffect::needs_cover() const {
  return m->enabled && m->state == kIdle && m->system->will_change_main_screen() && !m->system->is_empty();
}

float ChangeScreenEffect::progress() const {
  const float play_time = m->cover.play_time();
  switch (m->state) {
    case kCovering:
      // Time 0.5 of a play time of 2 gives 0.25. A play time of 0 counts as complete, which avoids
      // the division by zero.
      return play_time > 0 ? m->cover.time() / play_time : 1.0f;
    case kCovered:
      return 1.0f;
    case kUncovering:
      return play_time > 0 ? 1.0f - m->cover.time() / play_time : 1.0f;
    default:
      return 0.0f;
  }
}

// Requests are held while covering and uncovering and pass in kCovered. When idle, popup changes
// and requests on an empty stack pass at once.
bool ChangeScreenEffect::can_change() {
  if (!m->enabled) return true;
  if (m->state != kIdle) return m->state == kCovered;
  if (m->system->is_empty() || !m->system->will_change_main_screen()) return true;
  // A change that leaves no screen has nothing to cover.
  return m->system->predicted_stack().empty();
}

void ChangeScreenEffect::update(float seconds) {
  if (m->enabled) {
    switch (m->state) {
      case kIdle:
        if (m->system->will_change_main_screen() && !m->system->is_empty()) m->cover_start();
        break;
      case kCovering:
        m->cover.update(seconds);
        if (m->cover.is_finished()) m->cover_complete();
        break;
      case kCovered:
        if (m->queue_applied) m->uncover_start();
        break;
      case kUncovering:
        // The clamp lets the comparison with 0 below succeed: with 0.02 left and a step of 0.05
        // the time becomes 0, not -0.03.
        m->cover.set_time(std::max(0.0f, m->cover.time() - seconds));
        if (m->cover.time() == 0) m->uncover_complete();
        break;
    }
  }
  // Runs when disabled too, since place is what takes the cover out of the tree; after a change it
  // moves the cover to the new top screen.
  m->place();
}

void ChangeScreenEffect::begin() {
  if (!m->enabled || m->state != kCovered) return;
  // The callback may have resumed the system to run the held requests; this pauses it again until
  // uncover_complete.
  m->system->pause();
  m->queue_applied = true;
}

// The cover leaves the popped screen's tree at once; the next update lays it into the new top
// screen.
void ChangeScreenEffect::on_screen_popped(BasicScreen* screen) {
  if (screen && m->parent() == screen->control()) m->remove_from_parent();
}

a3d::AnimationRender& ChangeScreenEffect::cover() { return m->cover; }
Control* ChangeScreenEffect::cover_control() { return m.get(); }

}  // namespace quern::loom
