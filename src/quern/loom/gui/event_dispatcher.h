#pragma once
// Delivers one toolkit event to every control that accepts it: all visible, enabled controls
// under the widget manager's top-level widgets are asked first, the top-most first and each
// control after its descendants, and then each accepting control still alive handles it. The
// first control that handled it is recorded in the event. The loom screen system embeds one.
#include <cstddef>
#include <deque>
#include <utility>

#include "q/io/vitality.h"

namespace Loom {
class WidgetContainer;
}

namespace quern::screens {
class ScreenSystem;
}

namespace quern::loom {

class Control;
namespace events {
class Event;
}

class EventDispatcher {
 public:
  // Events are held back while screens has requests it has not carried out (null: never).
  EventDispatcher(Loom::WidgetContainer* top_level, const screens::ScreenSystem* screens);
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;

  // Exceptions of a handler go on to the caller with the dispatcher left as before the call.
  void dispatch(const events::Event& event);

  // The event being delivered; null outside a dispatch.
  const events::Event* current_event() const { return current_; }
  // The collected controls that have not had the current event yet.
  std::size_t waiting_controls() const { return deliveries_.size(); }

 private:
  using Deliveries = std::deque<std::pair<VitalityWatcher, Control*>>;

  void collect_(Control* control, const events::Event& event);

  Loom::WidgetContainer* top_level_;
  const screens::ScreenSystem* screens_;
  const events::Event* current_ = nullptr;
  Deliveries deliveries_;
};

}  // namespace quern::loom
