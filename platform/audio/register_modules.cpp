/*
 * Enters the DirectSound, BASS and FMOD export tables in the module registry under their DLL
 * names.
 */
#include "platform/audio/dsound.h"
#include "platform/audio/modules.h"

namespace platform {
namespace audio {

void register_audio_modules() {
  register_module("dsound.dll", dsound_exports());
  register_module("bass.dll", bass_exports(true));
  register_module("fmod.dll", fmod_exports());
}

}  // namespace audio
}  // namespace platform
