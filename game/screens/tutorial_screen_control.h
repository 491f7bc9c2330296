#pragma once
// The root control of a tutorial screen: it takes every event, lets the pointer move freely only
// over the cut-out, and judges presses once the screen's delay is over.
#include "src/quern/loom/gui/screen_control.h"

namespace quern::fern_hollow {

class TutorialScreen;

class TutorialScreenControl : public quern::loom::ScreenControl {
 public:
  explicit TutorialScreenControl(TutorialScreen* screen);
  ~TutorialScreenControl() override;

  quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
  quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

 private:
  TutorialScreen* screen_;
};

}  // namespace quern::fern_hollow
