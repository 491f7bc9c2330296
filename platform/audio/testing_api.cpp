/*
 * Lets tests drive and inspect the audio layer through thin calls to the mixer, the DirectSound
 * switches, the module registry and the call counters. No state is kept here: a change made by one
 * test lives in the audio layer and is seen by the next, so reset belongs between them.
 */
#include "platform/testing/audio.h"

#include "platform/audio/calls.h"
#include "platform/audio/dsound.h"
#include "platform/audio/mixer.h"
#include "platform/audio/modules.h"

namespace platform {
namespace testing {
namespace audio {

namespace pa = platform::audio;

void reset() {
  pa::bass_reset();
  pa::fmod_reset();
  pa::Mixer& m = pa::Mixer::get();
  m.select_output("null");
  m.set_master(65535);
  pa::dsound_switches() = pa::DsoundSwitches{};
  // Registers the standard exports again, since register_bass may have entered others for
  // bass.dll.
  pa::register_audio_modules();
  // Comes last, so that calls counted during the steps above are cleared too.
  pa::reset_call_counts();
}

std::vector<int16_t> render(size_t frames) { return pa::Mixer::get().render_now(frames); }
void start_capture() { pa::Mixer::get().start_capture(); }
std::vector<int16_t> take_capture() { return pa::Mixer::get().take_capture(); }
bool select_output(const std::string& name) { return pa::Mixer::get().select_output(name); }
std::string output_name() { return pa::Mixer::get().output_name(); }
uint64_t frames_mixed() { return pa::Mixer::get().frames_mixed(); }

// The three fail_ functions store a result in the shared switches; reset puts the defaults back.
void fail_priority_level(HRESULT result) { pa::dsound_switches().priority_level = result; }
void fail_duplicate(HRESULT result) { pa::dsound_switches().duplicate = result; }
void fail_create(HRESULT result) { pa::dsound_switches().create = result; }
int live_sound_buffers() { return pa::dsound_live_buffers(); }
int live_sound_devices() { return pa::dsound_live_devices(); }

void register_bass(bool newer) { register_module("bass.dll", pa::bass_exports(newer)); }
uint64_t calls(const std::string& name) { return pa::call_count(name); }
uint32_t master_volume() { return pa::Mixer::get().master(); }

}  // namespace audio
}  // namespace testing
}  // namespace platform
