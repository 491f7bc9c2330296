/*
 * Answers the events' key and cursor questions from the input state they refer to, so the same
 * event can answer differently once that state changes.
 */
#include "src/quern/loom/gui/events.h"

#include "src/quern/loom/gui/input.h"
#include "win32/input.h"

namespace quern::loom {

events::Event::~Event() = default;

bool BasicEvent::is_key_down(int key) const { return input_.is_key_down(key); }

bool BasicEvent::any_modifier_down() const { return modifiers_down(ModifierKeys(true)); }

bool BasicEvent::modifiers_down(const ModifierKeys& keys) const {
  // A modifier counts only when its flag is set and its key is down, so a selection with no flags
  // gives false.
  return (keys.shift && is_key_down(VK_SHIFT)) || (keys.control && is_key_down(VK_CONTROL)) ||
         (keys.alt && is_key_down(VK_MENU)) || (keys.windows && (is_key_down(VK_LWIN) || is_key_down(VK_RWIN)));
}

const math::Point2<int>* CursorEvent::position() const { return input().cursor_position(); }

}  // namespace quern::loom
