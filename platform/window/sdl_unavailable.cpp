// Built when SDL is left out: only the headless back-end exists.
#include "platform/window/backend.h"

namespace platform {
namespace window {

std::unique_ptr<Backend> make_sdl_backend(std::string* failure) {
  if (failure) *failure = "this build has no SDL window back-end";
  return nullptr;
}

}  // namespace window
}  // namespace platform
