#pragma once
// The one software mixer behind DirectSound, BASS and FMOD: 44.1 kHz stereo, mixed in float and
// written as signed 16-bit. Voices live as long as their owner and say themselves whether they
// sound; the output (SDL2 audio, or the null sink that follows the platform clock) pulls frames.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace audio {

constexpr uint32_t kOutputRate = 44100;

class Voice {
 public:
  virtual ~Voice() = default;
  // Whether mix() would add anything; voices that are not active are skipped.
  virtual bool active() const = 0;
  // Adds `frames` interleaved stereo frames into `out`. Runs with the mixer locked.
  virtual void mix(float* out, size_t frames) = 0;
};

class Output;

class Mixer {
 public:
  static Mixer& get();

  // Voice parameters change with this held; the output mixes with it held.
  std::recursive_mutex& lock() { return lock_; }

  void add(Voice* v);
  void remove(Voice* v);

  // Mixes `frames` frames into `out` (interleaved stereo S16). For outputs.
  void render(int16_t* out, size_t frames);

  // Brings the output up to now: the null sink mixes the frames the clock has moved past, so
  // play positions and status follow the clock. Every query and change of a voice calls it first.
  void sync();

  // The wave-out volume 0 ... 65535 scales the whole mix.
  void set_master(uint32_t value);
  uint32_t master() const;

  // Frames mixed since the mixer started.
  uint64_t frames_mixed() const;

  // The output in use, started at first use: PLATFORM_AUDIO "null" or "sdl" when set, else SDL2
  // audio when PLATFORM_BACKEND is "sdl" (or unset with a display), else the null sink.
  std::string output_name();
  // Replaces the output ("null" or "sdl"); false when SDL audio cannot open (the null sink runs).
  bool select_output(const std::string& name);

  // Null sink only: mixes `frames` frames now, ahead of the clock, and returns them.
  std::vector<int16_t> render_now(size_t frames);
  // Null sink only: keeps every frame it mixes from now on.
  void start_capture();
  std::vector<int16_t> take_capture();

 private:
  Mixer();
  Output* ensure_output_();

  std::recursive_mutex lock_;
  std::vector<Voice*> voices_;
  std::vector<float> scratch_;
  std::atomic<uint32_t> master_{65535};
  std::atomic<uint64_t> frames_mixed_{0};
  std::atomic<Output*> output_{nullptr};
  std::mutex output_lock_;
};

// How voices are queried and changed: the output brought up to now, then the mixer held.
class SyncedLock {
 public:
  SyncedLock() : guard_((Mixer::get().sync(), Mixer::get().lock())) {}

 private:
  std::lock_guard<std::recursive_mutex> guard_;
};

// An output pulls mixed frames from the mixer.
class Output {
 public:
  virtual ~Output() = default;
  virtual const char* name() const = 0;
  virtual void sync() {}
  // The null sink's test side; other outputs throw std::logic_error.
  virtual std::vector<int16_t> render_now(size_t frames);
  virtual void start_capture();
  virtual std::vector<int16_t> take_capture();
};

std::unique_ptr<Output> make_null_output();
// Null when SDL2 audio cannot open a device.
std::unique_ptr<Output> make_sdl_output();

}  // namespace audio
}  // namespace platform
