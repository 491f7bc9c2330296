// SDL2 audio: the device pulls 1024-frame blocks from the mixer on SDL's audio thread.
#include <SDL.h>

#include <cstdio>

#include "platform/audio/mixer.h"

namespace platform {
namespace audio {

namespace {

// Owns an open device and the audio subsystem reference taken in make_sdl_output. The device is
// closed before the subsystem is released.
class SdlOutput : public Output {
 public:
  // SDL opens devices paused; this starts the callbacks.
  explicit SdlOutput(SDL_AudioDeviceID device) : device_(device) { SDL_PauseAudioDevice(device_, 0); }
  ~SdlOutput() override {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  const char* name() const override { return "sdl"; }

  static void pull(void*, Uint8* stream, int len) {
    // len is in bytes and a stereo 16-bit frame takes 4, so 4096 bytes are 1024 frames.
    Mixer::get().render(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 4);
  }

 private:
  SDL_AudioDeviceID device_;
};

}  // namespace

std::unique_ptr<Output> make_sdl_output() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "audio: SDL audio unavailable (%s), using the null output\n", SDL_GetError());
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kOutputRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlOutput::pull;
  SDL_AudioSpec have{};
  // Allowing no changes makes SDL convert to the wanted format, so pull can count on 16-bit stereo
  // whatever the device uses.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    std::fprintf(stderr, "audio: no SDL audio device (%s), using the null output\n", SDL_GetError());
    // Balances the SDL_InitSubSystem above, as no SdlOutput exists to do it.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::make_unique<SdlOutput>(device);
}

}  // namespace audio
}  // namespace platform
