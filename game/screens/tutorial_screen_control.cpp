#include "game/screens/tutorial_screen_control.h"

#include "framework/media/color.h"
#include "game/screens/tutorial_screen.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"

namespace quern::fern_hollow {

TutorialScreenControl::TutorialScreenControl(TutorialScreen* screen)
    : quern::loom::ScreenControl(std::string(), screen), screen_(screen) {}

TutorialScreenControl::~TutorialScreenControl() = default;

quern::loom::EventFilterResult TutorialScreenControl::filter_event(const quern::loom::events::Event& event) {
  return quern::loom::EventFilterResult(true);
}

quern::loom::EventHandleResult TutorialScreenControl::handle_event(const quern::loom::events::Event& event) {
  using quern::loom::EventHandleResult;
  if (!screen_) return EventHandleResult(true);
  // A farm balloon closing: the veil is gone, so the release of the press that closed it
  // reaches the button under it (the game menu's among them).
  if (screen_->close_requested() && screen_->closes_by_farm_action()) return EventHandleResult(false);
  Loom::MemoryImage& fader = screen_->fader();
  if (dynamic_cast<const quern::loom::PositionEvent*>(&event)) {
    const quern::math::Point2<int>* p = static_cast<const quern::loom::PositionEvent&>(event).position();
    if (!p) return EventHandleResult(false);
    const bool inside = 0 < p->x && p->x < fader.GetWidth() && 0 < p->y && p->y < fader.GetHeight();
    return EventHandleResult(inside && fader.GetPixel(p->x, p->y).mAlpha != 0);
  }
  if (dynamic_cast<const quern::loom::SelectPressEvent*>(&event)) {
    if (screen_->skip_timer() > 0.0f) return EventHandleResult(false);
    // A farm balloon has no button: any press lets the player out, and goes on to the farm's
    // controls as well, so a press on Menu opens the menu instead of only closing the balloon.
    // A balloon with a button keeps the press: it would act on the screen below unseen.
    if (screen_->any_click_to_skip()) {
      screen_->request_close();
      return EventHandleResult(!screen_->closes_by_farm_action());
    }
    const quern::math::Point2<int>* p = static_cast<const quern::loom::SelectPressEvent&>(event).position();
    const quern::math::Point2<int> at = p ? *p : quern::math::Point2<int>{0, 0};
    if (fader.GetWidth() > 0 && fader.GetHeight() > 0 && fader.GetPixel(at.x, at.y).mAlpha != 0)
      return EventHandleResult(true);
    // Inside the cut-out: the press goes on to what lies under it.
    screen_->request_close();
    return EventHandleResult(false);
  }
  // Keys among them: Escape and Enter do nothing here.
  return EventHandleResult(true);
}

}  // namespace quern::fern_hollow
