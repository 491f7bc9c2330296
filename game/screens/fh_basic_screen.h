#pragma once
// The base of every game screen: the toolkit's screen with a game root control, a hook that puts
// the background into the root control just before it first draws, and a fresh set of device
// textures each time a game screen becomes active.
#include <string>

#include "src/quern/loom/gui/basic_screen.h"

namespace quern::loom {
class ScreenControl;
}

namespace quern::fern_hollow {

class FHBasicScreen : public quern::loom::BasicScreen {
 public:
  // With a game root control (FHScreenControl) for the skin path.
  explicit FHBasicScreen(const std::string& skin_path);
  // With a root control the subclass made; the screen takes it.
  FHBasicScreen(const std::string& skin_path, quern::loom::ScreenControl* control);
  ~FHBasicScreen() override;

  // Called by the root control before every drawing of it, so a screen loads its background in
  // its first drawn frame and keeps it in the control. Nothing here.
  virtual void load_background(Loom::Graphics* g) {}
  // A screen that pops the top screen by itself once its work is done (a loading screen), whatever
  // came over it: nothing is pushed over it meanwhile.
  virtual bool leaves_by_itself() const { return false; }

 protected:
  // The toolkit's activation, then the device's textures and targets are dropped, to be uploaded
  // again as the new screen draws.
  void on_activated() override;
};

}  // namespace quern::fern_hollow
