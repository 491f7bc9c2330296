#pragma once
// A snapshot of a control growing out of a point into the control's place (or, reversed,
// shrinking back into the point), while a child of the control takes every input event. It
// advances only on frames that drew it, so a hidden screen keeps it where it was.
#include <memory>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "game/farm/controller.h"
#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "src/quern/loom/gui/control.h"

namespace Loom {
class Image;
}

namespace quern::fern_hollow {

class ComeUpControlFromPointController : public Controller {
 public:
  // Takes every event and does nothing with it.
  class AllEventsHandler : public loom::Control {
   public:
    loom::EventHandleResult handle_event(const loom::events::Event& event) override;
  };

  ComeUpControlFromPointController(const std::shared_ptr<Loom::Image>& picture, const math::Point2<int>& from,
                                   const math::Point2<int>& to, const math::Dimensions2<int>& size, float duration,
                                   boost::function<void()> on_finished, loom::Control* control, bool reverse);
  ~ComeUpControlFromPointController() override;

  void update(float seconds) override;
  // The snapshot stretched into the rectangle of the current stage.
  void draw(Loom::Graphics* g) override;

  float elapsed() const { return elapsed_; }
  const boost::shared_ptr<AllEventsHandler>& blocker() const { return blocker_; }

 private:
  math::Point2<int> from_;
  math::Point2<int> to_;
  math::Dimensions2<int> size_;
  loom::Control* control_;
  bool reverse_;
  float duration_;
  float elapsed_ = 0;
  bool drawn_ = true;
  std::shared_ptr<Loom::Image> picture_;
  boost::function<void()> on_finished_;
  boost::shared_ptr<AllEventsHandler> blocker_;
};

}  // namespace quern::fern_hollow
