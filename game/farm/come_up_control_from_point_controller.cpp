/*
 * Plays one animation by scaling a picture between a point and a rectangle. update() and draw()
 * take turns through drawn_: a drawing allows the next update to add its time, and that update
 * asks for a redraw. The event-taking child joins the control at construction and is dropped when
 * the time is up.
 */
#include "game/farm/come_up_control_from_point_controller.h"

#include "framework/media/graphics.h"
#include "src/quern/loom/gui/event_results.h"

namespace quern::fern_hollow {

namespace come_up_control_detail {
int rounded_coordinate(float v) { return static_cast<int>(v + 0.5f); }
}  // namespace come_up_control_detail

loom::EventHandleResult ComeUpControlFromPointController::AllEventsHandler::handle_event(
    const loom::events::Event&) {
  return loom::EventHandleResult(true);
}

ComeUpControlFromPointController::ComeUpControlFromPointController(
    const std::shared_ptr<Loom::Image>& picture, const math::Point2<int>& from, const math::Point2<int>& to,
    const math::Dimensions2<int>& size, float duration, boost::function<void()> on_finished,
    loom::Control* control, bool reverse)
    : from_(from),
      to_(to),
      size_(size),
      control_(control),
      reverse_(reverse),
      duration_(duration),
      picture_(picture),
      on_finished_(std::move(on_finished)),
      blocker_(new AllEventsHandler) {
  control_->add_child(blocker_.get());
}

// The handler's destructor takes it out of the control.
ComeUpControlFromPointController::~ComeUpControlFromPointController() = default;

void ComeUpControlFromPointController::update(float seconds) {
  if (!drawn_) return;
  // Of several updates between two drawings only the first one's seconds count.
  drawn_ = false;
  elapsed_ += seconds;
  if (elapsed_ >= duration_) {
    // Dropped before the callback, so that on_finished_ finds the control open to input.
    blocker_.reset();
    finish();
    if (on_finished_) on_finished_();
  }
  control_->mark_dirty();
}

void ComeUpControlFromPointController::draw(Loom::Graphics* g) {
  using come_up_control_detail::rounded_coordinate;
  drawn_ = true;
  const float t = elapsed_ / duration_;
  // With 0.2 of 0.5 seconds gone t is 0.4; a width of 300 is drawn as 120, or reversed as 180.
  const float e = reverse_ ? 1 - t : t;
  const int x = rounded_coordinate(from_.x + (to_.x - from_.x) * e);
  const int y = rounded_coordinate(from_.y + e * (to_.y - from_.y));
  const int w = rounded_coordinate(e * size_.width);
  const int h = rounded_coordinate(e * size_.height);
  g->DrawImage(picture_.get(), x, y, w, h);
}

}  // namespace quern::fern_hollow
