/*
 * Eases a new screen in over the old ones. start() zeroes the progress and takes the snapshot,
 * is_running() pushes the progress towards 1, and on_draw() turns that one value into both the
 * darkness and the snapshot's opacity.
 */
#include "game/screens/fader_push_screen_effect.h"

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "game/screens/fh_basic_screen.h"
#include "src/quern/loom/app.h"
#include "src/quern/loom/utils.h"

namespace quern::fern_hollow {

namespace fader_push_screen_effect_detail {

float update_step_seconds(Loom::LoomAppBase* app) {
  if (auto* loom_app = dynamic_cast<quern::loom::App*>(app))
    return static_cast<float>(loom_app->frame_time_ms()) / 1000.0f;
  return app ? static_cast<float>(app->mFrameTime) / 1000.0f : 0.01f;
}

}  // namespace fader_push_screen_effect_detail

// The step is read once here and kept for the whole effect. With 0.25 s the speed is 4 a second,
// so a step of 0.01 s adds 0.04 and about 25 calls reach the end.
FaderPushScreenEffect::FaderPushScreenEffect(FHBasicScreen* screen, Loom::LoomAppBase* app, float duration_seconds)
    : quern::loom::PushScreenEffect(screen),
      app_(app),
      step_(fader_push_screen_effect_detail::update_step_seconds(app)),
      speed_(1.0f / duration_seconds) {}

FaderPushScreenEffect::~FaderPushScreenEffect() = default;

void FaderPushScreenEffect::stop() { snapshot_.reset(); }

void FaderPushScreenEffect::start() {
  progress_ = 0.0f;
  snapshot_ = quern::loom::create_screen_image(screen());
}

// Not a plain query: each call advances the progress, so call it once per update.
bool FaderPushScreenEffect::is_running() {
  progress_ += speed_ * step_;
  if (progress_ > 1.0f) progress_ = 1.0f;
  return progress_ < 1.0f;
}

void FaderPushScreenEffect::on_draw(Loom::Graphics* g) {
  const int width = app_ ? app_->mWidth : 0;
  const int height = app_ ? app_->mHeight : 0;
  const Loom::Color kept = g->GetColor();
  // Adding 0.5 rounds to the nearest; full progress gives 128 of 255.
  g->SetColor(Loom::Color(0, 0, 0, static_cast<int>(progress_ * 0.5f * 255.0f + 0.5f)));
  g->FillRect(0, 0, width, height);
  g->SetColor(kept);
  Loom::Image* destination = g->GetDestImage();
  if (!snapshot_ || !destination) return;
  const int snapshot_width = snapshot_->GetWidth();
  const int snapshot_height = snapshot_->GetHeight();
  destination->Blit(snapshot_.get(), width / 2 - snapshot_width / 2, height / 2 - snapshot_height / 2,
                    Loom::Rect(0, 0, snapshot_width, snapshot_height),
                    Loom::Color(255, 255, 255, static_cast<int>(progress_ * 255.0f + 0.5f)), 0);
}

}  // namespace quern::fern_hollow
