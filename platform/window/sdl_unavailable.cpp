// Built when SDL is left out: only the headless back-end exists.
#include "platform/window/backend.h"

namespace platform {
namespace window {

std::unique_ptr<Backend> make_sdl_backend() { return nullptr; }

}  // namespace window
}  // namespace platform
