#pragma once
// The root control of a screen: the screen's own controls live under it. It draws the screen's
// background and then lets the screen draw, puts the widgets under a popup behind a fader, and
// turns input that no control of the top screen handled into the screen's hooks.
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "src/quern/loom/gui/control.h"

namespace Loom {
class BlackWidgetsFaderEffect;
}

namespace quern::loom {

class BasicScreen;
class InactiveScreenDrawer;
namespace a3d {
class AnimationRender;
}

class ScreenControl : public Control {
 public:
  using FaderFactory = boost::function<std::shared_ptr<Loom::BlackWidgetsFaderEffect>()>;

  // Named after the skin path; the background is loaded at the first activation.
  ScreenControl(const std::string& skin_path, BasicScreen* screen);
  ~ScreenControl() override;

  // Stores the path and loads the background at once.
  void set_skin_path(const std::string& skin_path);
  const std::string& skin_path() const;
  BasicScreen* screen() const;

  // Played in place of the image when it has an animation.
  const boost::shared_ptr<a3d::AnimationRender>& background_animation() const;
  std::shared_ptr<Loom::Image>& background_image();
  void set_background_image(const std::shared_ptr<Loom::Image>& image);

  // A popup's control is centred on the screen.
  void set_popup(bool popup);
  bool is_popup() const;

  void set_fader_factory(const FaderFactory& factory);
  // Presses on the top screen are recorded as heat-map events while a location is set.
  void set_heat_map(const std::string& group, const std::string& location);
  // On: the widgets under a popup are drawn faded. Off: a fader left from a popup is removed when
  // this screen is on top again.
  void set_modal_fade(bool on);
  bool modal_fade() const;

  // Wanted at first: the first update makes the drawer the common skin enables for the screen;
  // when it enables none, none is asked for again. An existing drawer is shown and enabled, or
  // hidden and disabled, with the wish.
  void enable_inactive_drawer();
  void disable_inactive_drawer();
  // Empty until made.
  boost::shared_ptr<InactiveScreenDrawer> inactive_drawer() const;

  EventFilterResult filter_event(const events::Event& event) override;
  EventHandleResult handle_event(const events::Event& event) override;

  virtual std::shared_ptr<Loom::BlackWidgetsFaderEffect> create_fader();

 protected:
  void on_update(float seconds) override;
  void on_draw(Loom::Graphics* g) override;
  void on_activate() override;
  void on_deactivate() override;
  void on_cursor_move(int x, int y) override;

 private:
  struct Impl;

  // The background from the skins: an animation, else an image (each activation and each new
  // skin path).
  void load_background_();
  // The common skin's "path" of the animation node taken as a file path as it stands.
  void load_literal_background_(const std::string& path);
  void update_fader_();

  std::unique_ptr<Impl> impl_;
};

}  // namespace quern::loom
