#pragma once
// The control a screen lays over itself while an effect plays: it draws and advances the effect
// and takes every event as handled, so the screen's own hooks do not fire meanwhile.
#include "src/quern/loom/gui/control.h"

namespace quern::loom {

class ScreenEffect;

class ScreenEffectControl : public Control {
 public:
  // The effect is not owned and may be null: then nothing is drawn, input is still swallowed.
  explicit ScreenEffectControl(ScreenEffect* effect = nullptr) : effect_(effect) {}

  void set_effect(ScreenEffect* effect) { effect_ = effect; }
  ScreenEffect* effect() const { return effect_; }

  EventFilterResult filter_event(const events::Event& event) override;
  EventHandleResult handle_event(const events::Event& event) override;

 protected:
  void on_update(float seconds) override;
  void on_draw(Loom::Graphics* g) override;

 private:
  ScreenEffect* effect_;
};

}  // namespace quern::loom
