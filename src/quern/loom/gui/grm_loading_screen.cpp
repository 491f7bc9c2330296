// The resource groups' loading screen.
#include "src/quern/loom/gui/grm_loading_screen.h"

#include "framework/media/graphics.h"
#include "framework/shell/loom_app_base.h"
#include "q/resources/group_resource_manager.h"
#include "src/quern/loom/app.h"
#include "src/quern/loom/app_resources.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/utils.h"
#include "win32/time.h"

namespace quern::loom {

namespace {

// The application's current update step in seconds; 0 outside an application of this layer.
float step_seconds() {
  // The cast gives null both when there is no application and when it is of another class.
  const auto* app = dynamic_cast<const App*>(Loom::CurrentApp);
  return app ? static_cast<float>(app->frame_time_ms()) / 1000.0f : 0.0f;
}

}  // namespace

GrmLoadingScreen::GrmLoadingScreen() {
  // Without an application the root control keeps the size it was created with.
  if (Loom::CurrentApp) control()->set_dimensions({Loom::CurrentApp->mWidth, Loom::CurrentApp->mHeight});
}

GrmLoadingScreen::~GrmLoadingScreen() {
  groups_.clear();
  done_callback_.clear();
}

void GrmLoadingScreen::set_groups(const std::set<std::string>& groups) { groups_ = groups; }

void GrmLoadingScreen::set_done_callback(const boost::function<void()>& callback) { done_callback_ = callback; }

void GrmLoadingScreen::load() {
  set_loading_mode(true);
  BasicScreen::load();
}

void GrmLoadingScreen::unload() {
  set_loading_mode(false);
  BasicScreen::unload();
}

void GrmLoadingScreen::show() { BasicScreen::show(); }

void GrmLoadingScreen::finish_() {
  close(true);
  // Screens may leave the callback unset: then there is nothing to call.
  if (done_callback_) done_callback_();
}

void GrmLoadingScreen::start() {
  resources::GroupResourceManager* resources = resource_manager();
  resources::LoadInfo info;
  if (resources) {
    // All groups are named before a single flush, so info is filled once for the whole set and not
    // per group.
    for (const std::string& group : groups_) resources->wait(group);
    resources->flush_requests(&info);
  }
  if (!info.has_jobs) finish_();
  // Milliseconds become seconds: an estimate of 2500 replaces the initial 3.0 with 2.5. An
  // estimate of 0 makes the display jump straight to the actual progress.
  duration_ = static_cast<float>(info.estimate_ms) / 1000.0f;
  on_loading_started(duration_, info.job_count);
}

void GrmLoadingScreen::on_calculate() {
  BasicScreen::on_calculate();
  resources::GroupResourceManager* resources = resource_manager();
  const float dt = step_seconds();
  // Without a manager there is nothing to wait for, so the progress counts as complete.
  const float actual = resources ? resources->progress() : 1.0f;
  // The display lags by more than a fifth, so it is sped up. With 0.30 shown and 0.40 reached the
  // limit is 0.36, and a duration of 3.3 s shrinks to 3.0 s.
  if (actual > displayed_ * 1.2f) duration_ /= 1.1f;
  // A duration worn down to nothing reaches the actual progress at once.
  if (displayed_ < actual) displayed_ = duration_ > 0 ? displayed_ + dt / duration_ : actual;
  // The display has run ahead: it is pulled back to the actual progress, and the duration grows,
  // say from 3.0 to 3.3 s, so that the following steps are smaller. What on_progress receives is
  // therefore never above the actual progress.
  if (displayed_ > actual) {
    displayed_ = actual;
    duration_ *= 1.1f;
  }
  on_progress(displayed_);
  control()->widget()->MarkDirty();
  // A full bar alone does not close the screen; a manager, where there is one, must also report
  // that loading is done. The limit lies just under 1 because summed float steps need not land on
  // 1 exactly.
  if (displayed_ > 0.9999f && (!resources || resources->is_loading_done())) finish_();
  Sleep(10);
}

void GrmLoadingScreen::on_draw(Loom::Graphics* g) {
  if (!Loom::CurrentApp) return;
  const int x = Loom::CurrentApp->GetScreenOffset().x;
  const int width = Loom::CurrentApp->mWidth;
  const float actual = resource_manager() ? resource_manager()->progress() : 1.0f;
  g->SetColor(Loom::Color(0, 0, 0, 255));
  g->FillRect(x, 0, width, Loom::CurrentApp->mHeight);
  g->SetColor(Loom::Color(255, 255, 255, 255));
  // Adding 0.5 before the cast rounds to the nearest pixel: a width of 800 at 0.3333 gives 266.64,
  // drawn as 267.
  g->FillRect(x, 0, static_cast<int>(width * displayed_ + 0.5f), 10);
  g->SetColor(Loom::Color(255, 0, 0, 255));
  g->FillRect(x, 10, static_cast<int>(width * actual + 0.5f), 20);
}

}  // namespace quern::loom
