/*
 * Sums the active voices in float, applies the master volume and writes clamped 16-bit stereo. The
 * output drives this by calling render(), while sync() and the capture calls go the other way,
 * through ensure_output_(), which creates the output on first use. lock_ guards the voice list and
 * the mixing; output_lock_ guards creating and replacing the output.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace platform {
namespace audio {

namespace {
constexpr size_t kChunkFrames = 1024;
}

Mixer& Mixer::get() {
  // Never destroyed: an audio thread may still pull frames while statics go away at exit.
  static Mixer* m = new Mixer;
  return *m;
}

Mixer::Mixer() : scratch_(kChunkFrames * 2) {}

void Mixer::add(Voice* v) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  voices_.push_back(v);
}

// Waits for a running render() to finish, so a voice may be freed once this returns. Removing an
// unknown voice does nothing.
void Mixer::remove(Voice* v) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  voices_.erase(std::remove(voices_.begin(), voices_.end(), v), voices_.end());
}

void Mixer::render(int16_t* out, size_t frames) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  const float master = static_cast<float>(master_.load()) / 65535.0f;
  while (frames > 0) {
    // Work is cut to the size of scratch_: 2500 frames are mixed as 1024, 1024 and 452.
    const size_t n = std::min(frames, kChunkFrames);
    float* acc = scratch_.data();
    std::fill(acc, acc + n * 2, 0.0f);
    for (size_t i = 0; i < voices_.size(); ++i) {
      if (voices_[i]->active()) voices_[i]->mix(acc, n);
    }
    for (size_t i = 0; i < n * 2; ++i) {
      // Voices may add up beyond full scale: a sum of 1.5 at full master gives 49152 and is
      // clamped to 32767, where a plain cast would not fit.
      const float s = acc[i] * master * 32768.0f;
      out[i] = static_cast<int16_t>(s >= 32767.0f ? 32767 : s <= -32768.0f ? -32768 : static_cast<int>(s));
    }
    out += n * 2;
    frames -= n;
    frames_mixed_ += n;
  }
}

void Mixer::sync() { ensure_output_()->sync(); }

void Mixer::set_master(uint32_t value) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  master_ = std::min<uint32_t>(value, 65535u);
}

uint32_t Mixer::master() const { return master_; }

uint64_t Mixer::frames_mixed() const { return frames_mixed_; }

Output* Mixer::ensure_output_() {
  Output* o = output_.load();
  if (o) return o;
  std::lock_guard<std::mutex> g(output_lock_);
  // Checked again under the lock, since another thread may have created the output in the
  // meantime.
  o = output_.load();
  if (o) return o;
  const char* audio = std::getenv("PLATFORM_AUDIO");
  const char* backend = std::getenv("PLATFORM_BACKEND");
  bool sdl = false;
  // A non-empty PLATFORM_AUDIO decides alone, and a value other than "sdl" means the null sink.
  if (audio && *audio) {
    sdl = std::strcmp(audio, "sdl") == 0;
  } else if (backend && *backend) {
    sdl = std::strcmp(backend, "sdl") == 0;
  } else {
    sdl = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  }
  std::unique_ptr<Output> made = sdl ? make_sdl_output() : nullptr;
  if (!made) made = make_null_output();
  o = made.release();
  output_.store(o);
  return o;
}

std::string Mixer::output_name() { return ensure_output_()->name(); }

bool Mixer::select_output(const std::string& name) {
  if (name != "null" && name != "sdl") throw std::invalid_argument("no audio output " + name);
  std::lock_guard<std::mutex> g(output_lock_);
  // The old output stops pulling before the new one starts.
  delete output_.exchange(nullptr);
  // output_lock_ stays held across the gap, so a concurrent ensure_output_() that finds no output
  // waits for this one instead of making a second.
  std::unique_ptr<Output> made = name == "sdl" ? make_sdl_output() : nullptr;
  const bool ok = name == "null" || made != nullptr;
  if (!made) made = make_null_output();
  output_.store(made.release());
  return ok;
}

std::vector<int16_t> Mixer::render_now(size_t frames) { return ensure_output_()->render_now(frames); }
void Mixer::start_capture() { ensure_output_()->start_capture(); }
std::vector<int16_t> Mixer::take_capture() { return ensure_output_()->take_capture(); }

std::vector<int16_t> Output::render_now(size_t) {
  throw std::logic_error(std::string("the ") + name() + " audio output does not render on request");
}
void Output::start_capture() {
  throw std::logic_error(std::string("the ") + name() + " audio output does not capture");
}
std::vector<int16_t> Output::take_capture() {
  throw std::logic_error(std::string("the ") + name() + " audio output does not capture");
}

}  // namespace audio
}  // namespace platform
