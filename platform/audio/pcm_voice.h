#pragma once
// A voice over shared PCM: its own play cursor, rate, gains, loop and play state. Resampling to
// the output rate is linear. Every method locks the mixer; queries sync it to the output first.
#include <cstdint>

#include "platform/audio/mixer.h"
#include "platform/audio/pcm.h"

namespace platform {
namespace audio {

class PcmVoice : public Voice {
 public:
  explicit PcmVoice(PcmPtr pcm);
  ~PcmVoice() override;
  PcmVoice(const PcmVoice&) = delete;
  PcmVoice& operator=(const PcmVoice&) = delete;

  const PcmPtr& pcm() const { return pcm_; }

  void play(bool looping);
  void stop();  // keeps the cursor
  void set_paused(bool paused);
  void set_looping(bool looping);
  bool playing();  // started, not stopped, not past its end (paused counts as playing)
  bool paused();
  bool looping();

  // Cursor in frames of the data.
  void set_position(uint32_t frame);
  uint32_t position();
  // Source frames per second; 0 means the data's own rate.
  void set_rate(uint32_t hz);
  uint32_t rate();
  // Linear gains of the two output sides.
  void set_gains(float left, float right);
  // Looping replays [start, end); end 0 means the end of the data.
  void set_loop(uint32_t start, uint32_t end);

  bool active() const override { return playing_ && !paused_; }
  void mix(float* out, size_t frames) override;

 private:
  template <int Bits, int Channels>
  void mix_(float* out, size_t frames);
  uint32_t loop_end_() const;

  PcmPtr pcm_;
  uint64_t pos_ = 0;  // 32.32 fixed point, in frames
  uint32_t rate_;
  float left_ = 1.0f, right_ = 1.0f;
  uint32_t loop_start_ = 0, loop_end_set_ = 0;
  bool playing_ = false, paused_ = false, looping_ = false;
};

// DirectSound's level rules: volume in hundredths of a decibel (-10000 silent), and pan
// attenuating the far side by |pan| / 100 dB.
float gain_of_millibels(int32_t volume);
void pan_gains(int32_t pan, float* left, float* right);

}  // namespace audio
}  // namespace platform
