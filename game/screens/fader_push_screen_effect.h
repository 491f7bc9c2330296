#pragma once
// The push effect of the game screens: the screens underneath darken to half black while a
// snapshot of the new screen, taken at the start, fades in over them in the middle of the window.
// It advances by the application's update step, so its length does not depend on the drawing
// rate.
#include <memory>

#include "src/quern/loom/gui/screen_effect.h"

namespace Loom {
class LoomAppBase;
class MemoryImage;
}  // namespace Loom

namespace quern::fern_hollow {

class FHBasicScreen;

class FaderPushScreenEffect : public quern::loom::PushScreenEffect {
 public:
  // Every game screen passes 0.25 s.
  FaderPushScreenEffect(FHBasicScreen* screen, Loom::LoomAppBase* app, float duration_seconds);
  ~FaderPushScreenEffect() override;

  void stop() override;
  // Takes the snapshot of the screen from the start.
  void start() override;
  // One update step further, at most to the end; false once there.
  bool is_running() override;
  void on_draw(Loom::Graphics* g) override;

  float progress() const { return progress_; }
  // Null before start and after stop.
  Loom::MemoryImage* snapshot() const { return snapshot_.get(); }

 private:
  Loom::LoomAppBase* app_;
  float step_;
  std::unique_ptr<Loom::MemoryImage> snapshot_;
  float progress_ = 0.0f;
  float speed_;
};

}  // namespace quern::fern_hollow
