#pragma once
// The loading screen a basic screen pushes over itself when it names resource groups: it asks
// the grouped resource manager to load them on its loader threads, shows a smoothed progress
// while they load, then pops itself and calls the done callback (which activates the waiting
// screen's root control). Derived screens draw something else through the two hooks.
#include <boost/function.hpp>
#include <set>
#include <string>

#include "src/quern/loom/gui/basic_screen.h"

namespace quern::loom {

class GrmLoadingScreen : public BasicScreen {
 public:
  // No skin path; the root control spans the application.
  GrmLoadingScreen();
  ~GrmLoadingScreen() override;

  void set_groups(const std::set<std::string>& groups);
  void set_done_callback(const boost::function<void()>& callback);

  // The progress shown, rising smoothly towards the manager's.
  float displayed_progress() const { return displayed_; }
  // Seconds in which the display would run from 0 to 1, adapted while loading.
  float duration() const { return duration_; }

 protected:
  // Nothing to load: the screen closes here, before it is ever drawn.
  void start() override;
  // The application's loading mode is on while the screen is stacked.
  void load() override;
  void unload() override;
  void show() override;
  // One step of the display; sleeps 10 ms on every frame.
  void on_calculate() override;
  // The default display: black, a white bar of the display and a red one of the actual progress.
  void on_draw(Loom::Graphics* g) override;

  virtual void on_loading_started(float estimated_seconds, int job_count) {}
  virtual void on_progress(float displayed) {}

 private:
  // Pops the screen, then calls the callback when there is one.
  void finish_();

  boost::function<void()> done_callback_;
  std::set<std::string> groups_;
  float duration_ = 3.0f;
  float displayed_ = 0.0f;
};

}  // namespace quern::loom
