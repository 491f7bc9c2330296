#pragma once
// The keyboard as the X server has it, followed through SDL's raw system events: which keys are
// physically held. SDL forgets the keys held whenever a window loses focus or is destroyed, so a
// key held through a window's re-creation (and its server repeats) would come back as a new
// press; this knows it as a key still down. Events sent by other programs (XSendEvent) never
// move the physical keyboard and are left out. Away from X it knows nothing and says so.
#include <SDL.h>

#include <bitset>

namespace platform {
namespace window {

class X11Keys {
 public:
  // Asks SDL for the raw events this reads.
  static void enable();
  // Takes one raw event (SDL_SYSWMEVENT): true when it is a physical press of a key that was
  // already down, which the key press SDL reports right after it repeats.
  bool held_press(const SDL_Event& event);

 private:
  std::bitset<256> down_;
};

}  // namespace window
}  // namespace platform
