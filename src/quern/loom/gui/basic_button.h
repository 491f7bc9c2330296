#pragma once
// The behaviour every button shares: cursor events become hover (active) and press (selected)
// states, state sounds, and the click, double-click and activation functions. It draws nothing;
// derived buttons change their look in the four state hooks.
#include <boost/function.hpp>
#include <memory>
#include <string>

#include "src/quern/loom/gui/control.h"

namespace Loom {
class Image;
}

namespace quern::loom {

class BasicButton : public Control {
 public:
  using Action = boost::function<void()>;
  using Activation = boost::function<void(bool)>;
  using SoundPlayer = boost::function<void(const std::string&)>;

  BasicButton();
  // The skin path names the control. "<path>/input_mask" gives the hit-test mask (a private
  // copy), "<path>/sound" its "path" the state sound template.
  BasicButton(Control* parent, const std::string& skin_path, const std::string& group);
  ~BasicButton() override;

  void set_on_click(Action action);
  void set_on_double_click(Action action);
  void set_on_activation(Activation activation);
  // Takes over playing: it gets the sound file name, or the bare state word without a path.
  void set_sound_player(SoundPlayer player);
  // May hold "%state%"; empty: no sound file.
  void set_sound_path(const std::string& path);
  // A mask puts the button into own cursor mode; none gives the widget's hand cursor back.
  void set_input_mask(std::shared_ptr<Loom::Image> mask);
  // Own cursor mode: the button sets the application's cursor from its own hit test.
  void use_hit_test_cursor();
  void use_widget_cursor();

  // True selects and clicks; false deselects; the same value does nothing.
  void set_selected(bool selected);
  void deselect();
  bool is_selected() const;
  bool is_active() const;
  bool is_engaged() const;
  void set_engaged(bool engaged);
  void clear_engaged() { set_engaged(false); }

  // 3 disabled, 2 selected, 1 active, 0 normal.
  int state() const;

  bool hit_test(const math::Point2<int>& p) override;
  // Only while hovered.
  boost::shared_ptr<Control> tooltip() override;
  // Every cursor event, nothing else.
  EventFilterResult filter_event(const events::Event& event) override;
  EventHandleResult handle_event(const events::Event& event) override;

 protected:
  void on_visibility_changed() override;
  void on_enabled_changed() override;

  virtual void on_selected();
  virtual void on_deselected();
  virtual void on_activated();
  virtual void on_deactivated();
  virtual void on_click();
  virtual void on_double_click();

  // word is "selected", "deselected", "activated" or "deactivated".
  void play_state_sound(const std::string& word);

 private:
  struct Impl;

  EventHandleResult on_position_(const math::Point2<int>& p, bool taken);
  void set_cursor_kind_(int kind);
  void hide_cursor_();

  std::unique_ptr<Impl> impl_;
};

// "normal", "active", "selected", "disabled" for 0 to 3; empty for anything else.
std::string state_name(int state);

}  // namespace quern::loom
