// The null sink: mixes exactly the frames the platform clock has moved past, so tests on the
// virtual clock see positions and play status move deterministically, and can read the samples.
#include <mutex>

#include "platform/audio/mixer.h"
#include "platform/clock.h"

namespace platform {
namespace audio {

namespace {

class NullOutput : public Output {
 public:
  NullOutput() : anchor_ns_(clock::now_ns()), anchor_frames_(0), done_(0) {}
  const char* name() const override { return "null"; }

  void sync() override {
    std::lock_guard<std::recursive_mutex> g(Mixer::get().lock());
    const uint64_t now = clock::now_ns();
    if (now < anchor_ns_) {
      // The clock was replaced (real and virtual time): count again from here.
      anchor_ns_ = now;
      anchor_frames_ = done_;
    }
    const uint64_t elapsed = now - anchor_ns_;
    const uint64_t target = anchor_frames_ + elapsed / 1000000000ull * kOutputRate +
                            elapsed % 1000000000ull * kOutputRate / 1000000000ull;
    if (target > done_) mix_(static_cast<size_t>(target - done_), nullptr);
  }

  std::vector<int16_t> render_now(size_t frames) override {
    std::lock_guard<std::recursive_mutex> g(Mixer::get().lock());
    sync();
    std::vector<int16_t> out(frames * 2);
    mix_(frames, out.data());
    anchor_frames_ += frames;
    return out;
  }

  void start_capture() override {
    std::lock_guard<std::recursive_mutex> g(Mixer::get().lock());
    sync();
    capturing_ = true;
    capture_.clear();
  }

  std::vector<int16_t> take_capture() override {
    std::lock_guard<std::recursive_mutex> g(Mixer::get().lock());
    sync();
    capturing_ = false;
    return std::move(capture_);
  }

 private:
  void mix_(size_t frames, int16_t* into) {
    std::vector<int16_t> local;
    if (!into) {
      local.resize(frames * 2);
      into = local.data();
    }
    Mixer::get().render(into, frames);
    if (capturing_) capture_.insert(capture_.end(), into, into + frames * 2);
    done_ += frames;
  }

  uint64_t anchor_ns_;
  uint64_t anchor_frames_;
  uint64_t done_;
  bool capturing_ = false;
  std::vector<int16_t> capture_;
};

}  // namespace

std::unique_ptr<Output> make_null_output() { return std::make_unique<NullOutput>(); }

}  // namespace audio
}  // namespace platform
