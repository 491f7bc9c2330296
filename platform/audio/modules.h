#pragma once
// The stand-in libraries' export tables and the state behind them, for the registration and the
// test hooks.
#include <vector>

#include "platform/modules.h"

namespace platform {
namespace audio {

// The newer interface exports all 48 names (five-argument BASS_Init, six-argument
// BASS_MusicLoad); the older one leaves out BASS_SetConfig, BASS_GetConfig, BASS_PluginLoad,
// BASS_ChannelGetLength and BASS_ChannelPreBuf.
std::vector<ModuleExport> bass_exports(bool newer);
std::vector<ModuleExport> fmod_exports();

// Frees every channel, sample and song and leaves the library uninitialised.
void bass_reset();
void fmod_reset();

// Registers "dsound.dll", the newer "bass.dll" and "fmod.dll".
void register_audio_modules();

}  // namespace audio
}  // namespace platform
