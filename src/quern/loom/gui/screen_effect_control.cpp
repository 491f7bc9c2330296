/*
 * Passes each frame's update and draw on to the current effect, skipping both while none is set;
 * the two event methods answer true without looking at the event or the effect.
 */
#include "src/quern/loom/gui/screen_effect_control.h"

#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/screen_effect.h"

namespace quern::loom {

EventFilterResult ScreenEffectControl::filter_event(const events::Event&) { return EventFilterResult(true); }

EventHandleResult ScreenEffectControl::handle_event(const events::Event&) { return EventHandleResult(true); }

void ScreenEffectControl::on_update(float seconds) {
  if (effect_) effect_->on_update(seconds);
}

void ScreenEffectControl::on_draw(Loom::Graphics* g) {
  if (effect_) effect_->on_draw(g);
}

}  // namespace quern::loom
