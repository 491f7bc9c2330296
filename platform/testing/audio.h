#pragma once
// Test hooks of the audio stand-ins: the null sink's samples, the DirectSound failure switches,
// the two BASS interfaces, and the number of calls of every export and DirectSound method.
#include <cstdint>
#include <string>
#include <vector>

#include "win32/base.h"

namespace platform {
namespace testing {
namespace audio {

// Back to the start: the null output counting from the clock's present reading, no capture,
// wave-out volume 65535, no switches, counters zero, BASS and FMOD shut and emptied, and the
// default modules ("dsound.dll", the newer "bass.dll", "fmod.dll") registered again in full.
void reset();

// ---- the null sink ----------------------------------------------------------------------
// Mixes `frames` frames now, ahead of the clock, and returns them (interleaved left, right).
std::vector<int16_t> render(size_t frames);
// Keeps every frame the clock moves past from now on, until take_capture.
void start_capture();
std::vector<int16_t> take_capture();
// "null" or "sdl"; false when SDL audio cannot open (the null sink is used then).
bool select_output(const std::string& name);
std::string output_name();
uint64_t frames_mixed();

// ---- DirectSound ------------------------------------------------------------------------
// SetCooperativeLevel(DSSCL_PRIORITY) answers `result` (S_OK: the switch is off).
void fail_priority_level(HRESULT result);
// DuplicateSoundBuffer answers `result` without duplicating (S_OK: the switch is off).
void fail_duplicate(HRESULT result);
// DirectSoundCreate answers `result` without a device (S_OK: the switch is off).
void fail_create(HRESULT result);
// DirectSound objects still alive.
int live_sound_buffers();
int live_sound_devices();

// ---- modules ----------------------------------------------------------------------------
// Registers ".\bass.dll" with the newer export table (BASS_SetConfig, five-argument BASS_Init)
// or the older one (BASS_SetGlobalVolumes, four-argument BASS_Init).
void register_bass(bool newer);
// Calls since the last reset: exports by their export name ("BASS_ChannelPlay",
// "_FSOUND_Init@12", "DirectSoundCreate"), DirectSound methods as "IDirectSoundBuffer::Play".
uint64_t calls(const std::string& name);

// The process's wave-out volume, 0 ... 65535.
uint32_t master_volume();

}  // namespace audio
}  // namespace testing
}  // namespace platform
