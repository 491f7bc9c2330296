// Built without SDL2: only the null output exists.
#include "platform/audio/mixer.h"

namespace platform {
namespace audio {

std::unique_ptr<Output> make_sdl_output() { return nullptr; }

}  // namespace audio
}  // namespace platform
