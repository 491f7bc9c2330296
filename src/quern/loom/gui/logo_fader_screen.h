#pragma once
// A screen that shows a sequence of logos over a plain background, each faded in, held and
// faded out, then hands over through its done callback (or pops itself). Any left press or key
// press skips the rest while the screen is cancellable. The logos advance only over frames that
// were drawn, so a slow first frame never eats into a logo.
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <memory>

#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/control.h"

namespace Loom {
class Color;
class Image;
}  // namespace Loom

namespace quern::loom {

namespace a3d {
class Animation;
}
class LogoFaderObject;
struct LogoFaderScreen_Impl_;

// Takes every left press and key press below its parent and calls the function object with it,
// leaving the event unhandled for the controls after it.
class CancelControl : public Control {
 public:
  explicit CancelControl(const boost::function<void()>& cancel);

  EventFilterResult filter_event(const events::Event& event) override;
  EventHandleResult handle_event(const events::Event& event) override;

 private:
  boost::function<void()> cancel_;
};

class LogoFaderScreen : public BasicScreen {
 public:
  // No skin path; a black background and a root control of the application's size.
  LogoFaderScreen();
  ~LogoFaderScreen() override;

  void add_image_logo(const std::shared_ptr<Loom::Image>& image);
  void add_a3d_logo(const std::shared_ptr<a3d::Animation>& animation);
  void add_logo(const boost::shared_ptr<LogoFaderObject>& logo);

  // Called in place of the screen's own pop when the logos end or are skipped.
  void set_done_callback(const boost::function<void()>& callback);
  // A new background of the application's size in that colour.
  void set_background_colour(const Loom::Color& colour);
  // The fade-in and display time of logos that leave theirs to the screen.
  void set_default_time(float seconds);
  // The fade-out time of logos that leave theirs to the screen, and the length of both ramps.
  void set_default_fade_out_time(float seconds);
  float default_fade_out_time() const;
  void set_cancellable(bool cancellable);
  // Presses and keys no longer skip the logos.
  void disable_cancel();

  // 0 not started, 1 fading in, 2 shown, 3 fading out.
  int phase() const;
  float remaining() const;
  std::size_t logo_count() const;

  void on_draw(Loom::Graphics* g) override;

 protected:
  // Without logos: only on_logos_finished (the root control stays inactive).
  void start() override;
  // The application's loading mode is on while the screen is stacked.
  void load() override;
  void unload() override;
  void on_calculate() override;

  // With an empty list: at start, at every frame step, and after the last logo.
  virtual void on_logos_finished() {}

 private:
  // on_logos_finished, then, when no logo came in meanwhile, the callback or the pop; true when
  // the list is still empty.
  bool end_of_logos_();
  void cancel_();
  // The callback when there is one, else the screen's own pop.
  void hand_over_();
  // The front logo's time, or the default when it gives a negative one.
  float fade_in_time_();

  std::unique_ptr<LogoFaderScreen_Impl_> m;
};

}  // namespace quern::loom
