// The logo fader screen and its cancel control.
#include "src/quern/loom/gui/logo_fader_screen.h"

#include <algorithm>
#include <boost/make_shared.hpp>
#include <list>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/logo_fader_objects.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/utils.h"

namespace quern::loom {

// --- CancelControl ------------------------------------------------------------------------------

CancelControl::CancelControl(const boost::function<void()>& cancel) : cancel_(cancel) {}

EventFilterResult CancelControl::filter_event(const events::Event& event) {
  // Decided by the event's dynamic type, so types derived from these two count as well. Other
  // events, such as a release or a move, do not cancel.
  const bool wanted =
      dynamic_cast<const SelectPressEvent*>(&event) != nullptr || dynamic_cast<const KeyPressEvent*>(&event) != nullptr;
  return EventFilterResult(wanted);
}

EventHandleResult CancelControl::handle_event(const events::Event&) {
  // A control made without a function has nothing to cancel.
  if (cancel_) cancel_();
  return EventHandleResult(false);
}

// --- LogoFaderScreen ----------------------------------------------------------------------------

struct LogoFaderScreen_Impl_ {
  std::list<boost::shared_ptr<LogoFaderObject>> logos;
  std::unique_ptr<Loom::MemoryImage> background = application_sized_image(Loom::Color(0, 0, 0, 255));
  // Seconds for the fade in and for the full display, each used when the logo answers a negative
  // time.
  float default_time = 2.0f;
  float default_fade_out_time = 2.0f;
  // Seconds left in the current phase; it may fall a little below zero before on_draw moves on.
  float remaining = 0.0f;
  // Set by on_draw and cleared by on_calculate. It starts true so that the first step can run
  // before anything was drawn.
  bool drawn = true;
  // 0 is not started, 1 fading in, 2 fully shown, 3 fading out.
  int phase = 0;
  bool cancellable = true;
  float frame_seconds = 0.032f;
  boost::function<void()> done_callback;
  LogoFaderScreen* screen;
  ScreenControl* root;
  std::unique_ptr<CancelControl> cancel_control;

  explicit LogoFaderScreen_Impl_(LogoFaderScreen* owner) : screen(owner), root(owner->control()) {}
};

LogoFaderScreen::LogoFaderScreen() : m(std::make_unique<LogoFaderScreen_Impl_>(this)) {
  // The function captures the screen by pointer, so the control must not outlive it.
  m->cancel_control = std::make_unique<CancelControl>([this] { cancel_(); });
  m->root->add_child(m->cancel_control.get());
  m->root->set_position({0, 0});
  if (Loom::CurrentApp) m->root->set_dimensions({Loom::CurrentApp->mWidth, Loom::CurrentApp->mHeight});
}

LogoFaderScreen::~LogoFaderScreen() {
  // The cancel control goes first, since its function uses the rest of this record.
  m->cancel_control.reset();
  m->done_callback.clear();
  m->background.reset();
  m->logos.clear();
}

void LogoFaderScreen::add_image_logo(const std::shared_ptr<Loom::Image>& image) {
  m->logos.push_back(boost::make_shared<ImageLogoFaderObject>(image));
}

void LogoFaderScreen::add_a3d_logo(const std::shared_ptr<a3d::Animation>& animation) {
  m->logos.push_back(boost::make_shared<A3DLogoFaderObject>(animation));
}

void LogoFaderScreen::add_logo(const boost::shared_ptr<LogoFaderObject>& logo) { m->logos.push_back(logo); }

void LogoFaderScreen::set_done_callback(const boost::function<void()>& callback) { m->done_callback = callback; }

void LogoFaderScreen::set_background_colour(const Loom::Color& colour) {
  m->background = application_sized_image(colour);
}

void LogoFaderScreen::set_default_time(float seconds) { m->default_time = seconds; }

void LogoFaderScreen::set_default_fade_out_time(float seconds) { m->default_fade_out_time = seconds; }

float LogoFaderScreen::default_fade_out_time() const { return m->default_fade_out_time; }

void LogoFaderScreen::set_cancellable(bool cancellable) { m->cancellable = cancellable; }

void LogoFaderScreen::disable_cancel() { m->cancellable = false; }

int LogoFaderScreen::phase() const { return m->phase; }

float LogoFaderScreen::remaining() const { return m->remaining; }

std::size_t LogoFaderScreen::logo_count() const { return m->logos.size(); }

void LogoFaderScreen::load() {
  // The mode goes on before the base loads and off before the base unloads, so the two calls
  // belong in pairs.
  set_loading_mode(true);
  BasicScreen::load();
}

void LogoFaderScreen::unload() {
  set_loading_mode(false);
  BasicScreen::unload();
}

void LogoFaderScreen::start() {
  // With no logos the base's start is skipped and only on_logos_finished runs; the handing over is
  // not done here.
  if (m->logos.empty()) {
    on_logos_finished();
    return;
  }
  BasicScreen::start();
}

void LogoFaderScreen::hand_over_() {
  // A callback takes the place of the pop, so the screen stays stacked unless the callback itself
  // removes it.
  if (m->done_callback) {
    m->done_callback();
  } else {
    pop();
  }
}

bool LogoFaderScreen::end_of_logos_() {
  on_logos_finished();
  // Looked at again because on_logos_finished may have added logos. In that case nothing is handed
  // over and the answer is false.
  if (!m->logos.empty()) return false;
  hand_over_();
  return true;
}

void LogoFaderScreen::cancel_() {
  if (!m->cancellable) return;
  // Drops the logo being shown along with those still waiting, then hands over without calling
  // on_logos_finished.
  m->logos.clear();
  hand_over_();
}

float LogoFaderScreen::fade_in_time_() {
  // Needs at least one logo in the list. An answer of 0 is a real time and is kept; only a
  // negative one gives way to the default.
  const float t = m->logos.front()->fade_in_time();
  return t < 0 ? m->default_time : t;
}

void LogoFaderScreen::on_calculate() {
  BasicScreen::on_calculate();
  // Milliseconds to seconds: 32 becomes 0.032. Without an application the last value stays.
  if (Loom::CurrentApp) m->frame_seconds = static_cast<float>(Loom::CurrentApp->mUpdateFrameTime) / 1000.0f;
  if (m->logos.empty()) {
    // Repeats every frame while the screen is still stacked.
    end_of_logos_();
    return;
  }
  // At most one step per drawn frame, so calculations with no drawing between them do not use up a
  // logo's time unseen.
  if (!m->drawn) return;
  m->drawn = false;
  if (m->phase == 0) {
    m->phase = 1;
    m->remaining = fade_in_time_();
  }
  m->logos.front()->update(m->frame_seconds);
  // Counts a fixed frame time, not a measured one: 2 seconds at 0.032 a step run out on the 63rd
  // step.
  m->remaining -= m->frame_seconds;
}

// Draws the current logo and also moves the phases on, while on_calculate only runs the time down.
// A phase therefore ends only after a frame with its time used up has been drawn, and even a phase
// of 0 seconds takes one step and one draw.
void LogoFaderScreen::on_draw(Loom::Graphics* g) {
  m->drawn = true;
  if (m->background) g->DrawImage(m->background.get(), 0, 0);
  if (m->phase == 0 || m->logos.empty()) return;

  // Both ramps run over the default fade-out time.
  const float ramp = m->default_fade_out_time;
  float alpha = 1.0f;
  // With a ramp of 2 seconds, 1.5 remaining gives 0.25 here; in the fade out, 0.5 remaining gives
  // 0.25.
  if (m->phase == 1) alpha = (ramp - m->remaining) / ramp;
  if (m->phase == 3) alpha = 1.0f - (ramp - m->remaining) / ramp;
  // A fade in longer than the ramp begins below zero and is not drawn yet: 3 seconds left on a
  // ramp of 2 give -0.5. The upper bound is needed because remaining can be negative, which lifts
  // a fade in above 1.
  if (alpha > 0) m->logos.front()->draw(g, std::min(alpha, 1.0f));

  // The list is checked again in case the draw emptied it, since front() on an empty list is
  // undefined.
  if (m->logos.empty() || m->remaining > 0) return;
  switch (m->phase) {
    case 1: {
      m->phase = 2;
      const float t = m->logos.front()->display_time();
      m->remaining = t < 0 ? m->default_time : t;
      break;
    }
    case 2: {
      m->phase = 3;
      const float t = m->logos.front()->fade_out_time();
      m->remaining = t < 0 ? m->default_fade_out_time : t;
      break;
    }
    case 3:
      m->logos.pop_front();
      if (m->logos.empty()) {
        if (end_of_logos_()) m->phase = 0;
      } else {
        // The next logo goes straight to its fade in; phase 0 is not passed through between logos.
        m->phase = 1;
        m->remaining = fade_in_time_();
      }
      break;
    default:
      break;
  }
}

}  // namespace quern::loom
