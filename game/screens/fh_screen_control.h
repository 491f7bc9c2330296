#pragma once
// The root control of a game screen: the screen loads its background before each drawing, and
// while a tutorial screen is on top, input that reaches a game screen unhandled stops here.
#include <string>

#include "src/quern/loom/gui/screen_control.h"

namespace quern::fern_hollow {

class FHBasicScreen;

class FHScreenControl : public quern::loom::ScreenControl {
 public:
  FHScreenControl(const std::string& skin_path, FHBasicScreen* screen);
  ~FHScreenControl() override;

  quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;
  FHBasicScreen* game_screen() const { return game_screen_; }

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  FHBasicScreen* game_screen_;
};

}  // namespace quern::fern_hollow
