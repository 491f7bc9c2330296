// One second of the audio callback's work: 32 looping DirectSound voices and a tracker song
// mixed by the layer's software mixer, next to SDL2's own mixer doing the same sums in the same
// run (SDL_MixAudioFormat over the same 32 voices, libopenmpt rendering the same song). The
// budget is well under 20 ms a second of sound on one core. Before timing, both mixes of the
// first second are compared and must agree to within rounding.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bass/bass.h"
#include "dsound/dsound.h"
#include "platform/audio/sound_fixtures.h"
#include "platform/clock.h"
#include "platform/testing/audio.h"
#include "win32/modules.h"

namespace {

constexpr int kVoices = 32;
constexpr int kFrames = 44100;
constexpr LONG kHalf = -602;  // 10^(-602/2000) = 0.5, SDL's volume 64 of 128

// Voice v: a second of a quiet mono sine, a different pitch per voice.
std::vector<int16_t> voice_samples(int v) { return audio_fixtures::sine(kFrames, 1, 44100, 110.0 + 17.0 * v, 0.02); }

struct Ours {
  Ours() {
    platform::clock::set_virtual(0);
    platform::testing::audio::reset();
    ds = LoadLibraryA("dsound.dll");
    auto create = reinterpret_cast<LPDIRECTSOUNDCREATE>(GetProcAddress(ds, "DirectSoundCreate"));
    create(nullptr, &device, nullptr);
    device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    for (int v = 0; v < kVoices; ++v) {
      const std::vector<int16_t> s = voice_samples(v);
      WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
      DSBUFFERDESC desc{20, 0x80EA, static_cast<DWORD>(s.size() * 2), 0, &f};
      IDirectSoundBuffer* b = nullptr;
      device->CreateSoundBuffer(&desc, &b, nullptr);
      void* p;
      DWORD n;
      b->Lock(0, desc.dwBufferBytes, &p, &n, nullptr, nullptr, 0);
      std::memcpy(p, s.data(), n);
      b->Unlock(p, n, nullptr, 0);
      b->SetVolume(kHalf);
      b->Play(0, 0, DSBPLAY_LOOPING);
      buffers.push_back(b);
    }
    bass = LoadLibraryA(".\\bass.dll");
    reinterpret_cast<BASS_Init_t>(GetProcAddress(bass, "BASS_Init"))(1, 44100, 0, nullptr, nullptr);
    song = audio_fixtures::mod();
    music = reinterpret_cast<BASS_MusicLoad_t>(GetProcAddress(bass, "BASS_MusicLoad"))(
        1, song.data(), 0, static_cast<DWORD>(song.size()), BASS_SAMPLE_LOOP, 0);
    reinterpret_cast<BASS_ChannelPlay_t>(GetProcAddress(bass, "BASS_ChannelPlay"))(music, 0);
  }
  ~Ours() {
    for (IDirectSoundBuffer* b : buffers) b->Release();
    device->Release();
    FreeLibrary(bass);
    FreeLibrary(ds);
    platform::testing::audio::reset();
    platform::clock::set_real();
  }
  std::vector<int16_t> second() { return platform::testing::audio::render(kFrames); }

  HMODULE ds = nullptr, bass = nullptr;

  IDirectSound* device = nullptr;
  std::vector<IDirectSoundBuffer*> buffers;
  std::string song;
  HMUSIC music = 0;
};

struct Peer {
  Peer() {
    for (int v = 0; v < kVoices; ++v) {
      const std::vector<int16_t> mono = voice_samples(v);
      std::vector<int16_t> stereo(mono.size() * 2);
      for (size_t i = 0; i < mono.size(); ++i) stereo[i * 2] = stereo[i * 2 + 1] = mono[i];
      voices.push_back(std::move(stereo));
    }
    const std::string song = audio_fixtures::mod();
    module = openmpt_module_create_from_memory2(song.data(), song.size(), openmpt_log_func_silent, nullptr,
                                                openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
    openmpt_module_set_repeat_count(module, -1);
    out.resize(kFrames * 2);
    music.resize(kFrames * 2);
  }
  ~Peer() { openmpt_module_destroy(module); }
  const std::vector<int16_t>& second() {
    std::fill(out.begin(), out.end(), 0);
    const Uint32 bytes = kFrames * 4;
    for (const auto& v : voices)
      SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(v.data()), AUDIO_S16SYS,
                         bytes, 64);
    openmpt_module_read_interleaved_stereo(module, 44100, kFrames, music.data());
    SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(music.data()),
                       AUDIO_S16SYS, bytes, SDL_MIX_MAXVOLUME);
    return out;
  }

  std::vector<std::vector<int16_t>> voices;
  openmpt_module* module;
  std::vector<int16_t> out, music;
};

// The two mixes of the first second, sample by sample: rounding apart, they are one sound.
bool same_sound(std::string* why) {
  Ours ours;
  Peer peer;
  const std::vector<int16_t> a = ours.second();
  const std::vector<int16_t>& b = peer.second();
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  if (worst <= kVoices + 2) return true;
  *why = "the mixes differ by up to " + std::to_string(worst);
  return false;
}

void BM_OurMixer(benchmark::State& state) {
  std::string why;
  if (!same_sound(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  Ours ours;
  for (auto _ : state) benchmark::DoNotOptimize(ours.second().data());
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_OurMixer)->Unit(benchmark::kMillisecond);

void BM_PeerSdlMix(benchmark::State& state) {
  Peer peer;
  for (auto _ : state) benchmark::DoNotOptimize(peer.second().data());
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PeerSdlMix)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
