#pragma once
// The base of every framework screen: a stack screen with a skin path whose resources live as
// long as the screen, a root control that the loom screen system puts among the framework's
// widgets while the screen is stacked, optional push and pop effects played over it, and an
// optional resource group made current while the screen is stacked.
#include <boost/shared_ptr.hpp>
#include <memory>
#include <set>
#include <string>

#include "q/math/dimensions2.h"
#include "src/quern/loom/gui/screen.h"

namespace Loom {
class Graphics;
}

namespace quern::loom {

class GrmLoadingScreen;
class ScreenControl;
class ScreenEffect;
class ScreenSystem;
struct BasicScreen_Impl_;

class BasicScreen : public quern::screens::Screen {
 public:
  BasicScreen();
  explicit BasicScreen(const std::string& screen_skin_path);
  // Takes the control; with a skin path the control loads its background from it at once.
  BasicScreen(const std::string& screen_skin_path, ScreenControl* control);
  ~BasicScreen() override;

  // Throws "There is no control installed." when the screen has none.
  ScreenControl* control() const;
  // The loom screen system the screen was pushed through; null for any other system.
  ScreenSystem* loom_system() const;
  const std::string& screen_skin_path() const;
  math::Dimensions2<int> control_dimensions() const;

  // Plays the pop effect when there is one (the screen pops when it ends); else pops only when
  // asked to.
  void close(bool pop_when_no_effect);

  std::string& resource_group();
  void set_resource_group(const std::string& name);

  void show_control(bool visible);
  void hide_control();
  // Blocked: the root widget takes no mouse input.
  void set_input_blocked(bool blocked);
  void remove_effect_control();

  // Called by the loom screen system around adding and removing the root widget.
  virtual void on_before_push() {}
  virtual void on_pushed();
  virtual void on_popped() {}
  // A popup is centred on the screen; any other screen covers it.
  virtual void place_control();
  virtual void activate_control();

  // Hooks of the root control: input no control of the top screen handled, and drawing after
  // the background.
  virtual void on_escape() {}
  virtual void on_enter() {}
  virtual void on_click() {}
  virtual void on_draw(Loom::Graphics* g) {}
  virtual void on_cursor_move(int x, int y) {}

 protected:
  void start() override;
  void stop() override;
  void load() override;
  void unload() override;
  void show() override;
  void hide() override;
  void on_activated() override;
  void on_deactivated() override {}
  void on_calculate() override;
  void reserved_hook() override {}

  // Pushed by start over this screen while its resource groups load; null activates the root
  // control at once.
  virtual boost::shared_ptr<GrmLoadingScreen> create_loading_screen();
  virtual void collect_resource_groups(std::set<std::string>& groups);
  virtual void reserved_hook2() {}
  // Null: no effect.
  virtual ScreenEffect* create_push_effect() { return nullptr; }
  virtual void on_push_effect_done() {}
  virtual ScreenEffect* create_pop_effect() { return nullptr; }
  virtual void on_pop_effect_done() {}

 private:
  void end_push_effect_();
  // Takes part: updated, drawn and given input; else it stays in the manager unseen.
  void set_taking_part_(bool taking_part);
  void lay_effect_control_(ScreenEffect* effect);

  std::unique_ptr<BasicScreen_Impl_> m;
};

}  // namespace quern::loom
