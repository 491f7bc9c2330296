#include "src/quern/loom/gui/event_dispatcher.h"

#include "framework/shell/widget_container.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/screen_stack.h"

namespace quern::loom {

EventDispatcher::EventDispatcher(Loom::WidgetContainer* top_level, const screens::ScreenSystem* screens)
    : top_level_(top_level), screens_(screens) {}

void EventDispatcher::dispatch(const events::Event& event) {
  // A screen change is coming: the controls the event would reach may be gone by then.
  if (screens_ && !screens_->has_no_pending_requests()) return;
  // A handler may feed input back, a dispatch inside a dispatch: that one runs on a list of its
  // own, and the outer event and list come back however it ends.
  Deliveries outer_deliveries;
  outer_deliveries.swap(deliveries_);
  struct Restore {
    ~Restore() {
      dispatcher->deliveries_.swap(*deliveries);
      dispatcher->current_ = event;
    }
    EventDispatcher* dispatcher;
    const events::Event* event;
    Deliveries* deliveries;
  } restore{this, current_, &outer_deliveries};
  current_ = &event;
  const auto& top = top_level_->GetChildren();
  for (auto it = top.rbegin(); it != top.rend(); ++it) {
    if (Control* control = Control::control_of(*it)) collect_(control, event);
  }
  event.set_handled_by(nullptr);
  while (!deliveries_.empty()) {
    const std::pair<VitalityWatcher, Control*> next = deliveries_.front();
    deliveries_.pop_front();
    // An earlier handler may have destroyed it.
    if (!next.first.alive()) continue;
    if (next.second->handle_event_(event).handled() && !event.handled_by()) event.set_handled_by(next.second);
  }
}

void EventDispatcher::collect_(Control* control, const events::Event& event) {
  if (!control->is_visible() || !control->is_enabled()) return;
  const auto& children = control->widget()->GetChildren();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Control* child = Control::control_of(*it)) collect_(child, event);
  }
  if (control->filter_event_(event).accepted()) deliveries_.emplace_back(VitalityWatcher(control), control);
}

}  // namespace quern::loom
