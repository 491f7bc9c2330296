/*
 * Holds a screen's state flags and turns changes of them into hook calls. Each change stores the
 * new flag before calling the hook, so a hook sees the new state and a repeated request from
 * inside it does nothing.
 */
#include "src/quern/loom/gui/screen.h"

#include "src/quern/loom/gui/screen_stack.h"

namespace quern::screens {

struct Screen_Impl_ {
  explicit Screen_Impl_(Screen* owner) : owner(owner) {}

  Screen* owner;
  ScreenSystem* system = nullptr;  // set while the screen is stacked or queued for a push
  bool shown = false;
  bool activated = false;
  // Set once and never cleared, which keeps start from running again when the screen is shown
  // later.
  bool started = false;
  bool popup = false;
};

Screen::Screen() : m(std::make_unique<Screen_Impl_>(this)) {}

Screen::~Screen() = default;

void Screen::pop() {
  // The system makes the change; this screen's own flags are not touched here.
  if (m->system) m->system->pop(this);
}

ScreenSystem* Screen::screen_system() const { return m->system; }

bool Screen::is_attached() const { return m->system != nullptr; }

bool Screen::is_shown() const { return m->shown; }

bool Screen::is_activated() const { return m->activated; }

bool Screen::is_popup() const { return m->popup; }

bool Screen::is_top() const { return m->system && m->system->top().get() == this; }

void Screen::activate_() {
  if (m->activated) return;
  m->activated = true;
  on_activated();
}

void Screen::deactivate_() {
  if (!m->activated) return;
  m->activated = false;
  on_deactivated();
}

void Screen::start_() {
  if (m->started) return;
  m->started = true;
  start();
}

void Screen::set_visible_(bool visible) {
  if (m->shown == visible) return;
  m->shown = visible;
  if (visible)
    show();
  else
    hide();
}

void Screen::set_system_(ScreenSystem* system) { m->system = system; }

void Screen::set_popup_() { m->popup = true; }

}  // namespace quern::screens
