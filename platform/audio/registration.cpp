// The stand-in libraries are in the module registry from the start, as installed DLLs would be.
// This object is linked straight into every program that uses the audio layer (see
// CMakeLists.txt), since nothing calls into it by name.
#include "platform/audio/modules.h"

namespace {
struct Registration {
  Registration() { platform::audio::register_audio_modules(); }
} registration;
}  // namespace
