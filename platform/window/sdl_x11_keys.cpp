// Kept out of batched builds: Xlib's macros (None, Bool, Status...) must reach no other file.
#include "platform/window/sdl_x11_keys.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

namespace platform {
namespace window {

namespace {

// The keys the server has down now, read where SDL's X library already is (nothing is linked
// for it); false when it cannot be asked.
bool query_keymap(Display* display, std::bitset<256>* down) {
  using QueryKeymap = int (*)(Display*, char*);
  static const QueryKeymap query = [] {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    return x11 ? reinterpret_cast<QueryKeymap>(dlsym(x11, "XQueryKeymap")) : nullptr;
  }();
  if (!query || !display) return false;
  char keys[32] = {};
  query(display, keys);
  down->reset();
  for (int code = 0; code < 256; ++code)
    if (keys[code / 8] & (1 << (code % 8))) down->set(static_cast<size_t>(code));
  return true;
}

}  // namespace

void X11Keys::enable() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

bool X11Keys::held_press(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  switch (x.type) {
    case KeyPress:
    case KeyRelease: {
      if (x.xkey.send_event) return false;
      const size_t code = x.xkey.keycode & 0xFFu;
      const bool was_down = down_.test(code);
      down_.set(code, x.type == KeyPress);
      return x.type == KeyPress && was_down;
    }
    // Releases that went to another window, or to one destroyed, never came here: the keyboard
    // as it is when a window of ours gains focus (by any way, also the pointer's).
    case FocusIn: query_keymap(x.xany.display, &down_); return false;
    default: return false;
  }
}

}  // namespace window
}  // namespace platform
