/*
 * Plays shared PCM data as one mixer voice, resampled by a 32.32 fixed-point cursor. The
 * constructor adds the voice to the mixer and the destructor removes it; in between, the control
 * methods change its state and mix adds its samples to a stereo float buffer. mix chooses an inner
 * loop by sample width and channel count, and that loop moves the cursor and clears playing_ when
 * a one-shot ends. Two free functions turn volume and pan levels into the linear gains that
 * set_gains takes.
 */
#include "platform/audio/pcm_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace audio {

// rate_ reads pcm_, not the moved-from parameter; this works because pcm_ is declared first and so
// initialised first. pcm must not be null.
PcmVoice::PcmVoice(PcmPtr pcm) : pcm_(std::move(pcm)), rate_(pcm_->rate) { Mixer::get().add(this); }

PcmVoice::~PcmVoice() { Mixer::get().remove(this); }

void PcmVoice::play(bool looping) {
  SyncedLock g;
  looping_ = looping;
  paused_ = false;
  // A cursor left at the end starts over, as a finished one-shot replays from its start.
  if ((pos_ >> 32) >= loop_end_()) pos_ = 0;
  // Data without frames never starts, so active() stays false for it.
  playing_ = pcm_->frames() > 0;
}

void PcmVoice::stop() {
  SyncedLock g;
  playing_ = false;
  paused_ = false;
}

void PcmVoice::set_paused(bool paused) {
  SyncedLock g;
  // playing_ is left alone, so a voice that is unpaused goes on from its cursor.
  paused_ = paused;
}

void PcmVoice::set_looping(bool looping) {
  std::lock_guard<std::recursive_mutex> g(Mixer::get().lock());
  looping_ = looping;
}

bool PcmVoice::playing() {
  SyncedLock g;
  return playing_;
}

bool PcmVoice::paused() {
  std::lock_guard<std::recursive_mutex> g(Mixer::get().lock());
  return playing_ && paused_;
}

bool PcmVoice::looping() {
  std::lock_guard<std::recursive_mutex> g(Mixer::get().lock());
  return looping_;
}

void PcmVoice::set_position(uint32_t frame) {
  SyncedLock g;
  // Clamped to the frame count, so a position past the data lands on its end. The shift leaves the
  // fraction at zero.
  pos_ = static_cast<uint64_t>(std::min(frame, pcm_->frames())) << 32;
}

uint32_t PcmVoice::position() {
  SyncedLock g;
  return static_cast<uint32_t>(pos_ >> 32);
}

void PcmVoice::set_rate(uint32_t hz) {
  SyncedLock g;
  rate_ = hz ? hz : pcm_->rate;
}

uint32_t PcmVoice::rate() {
  std::lock_guard<std::recursive_mutex> g(Mixer::get().lock());
  return rate_;
}

void PcmVoice::set_gains(float left, float right) {
  SyncedLock g;
  left_ = left;
  right_ = right;
}

void PcmVoice::set_loop(uint32_t start, uint32_t end) {
  std::lock_guard<std::recursive_mutex> g(Mixer::get().lock());
  // Kept as given; loop_end_ and mix_ bring the bounds into range at each use.
  loop_start_ = start;
  loop_end_set_ = end;
}

uint32_t PcmVoice::loop_end_() const {
  const uint32_t frames = pcm_->frames();
  // With 1000 frames, an end of 600 gives 600, while 0 or 5000 gives 1000.
  return loop_end_set_ && loop_end_set_ < frames ? loop_end_set_ : frames;
}

void PcmVoice::mix(float* out, size_t frames) {
  const int ch = pcm_->channels == 1 ? 1 : 2;
  if (pcm_->bits == 8) {
    if (ch == 1) mix_<8, 1>(out, frames); else mix_<8, 2>(out, frames);
  } else {
    if (ch == 1) mix_<16, 1>(out, frames); else mix_<16, 2>(out, frames);
  }
}

namespace {

template <int Bits>
inline float sample_at(const uint8_t* data, uint32_t index) {
  // 8-bit samples are unsigned around 128: 0 becomes -1.0, 128 becomes 0.0 and 192 becomes 0.5.
  if (Bits == 8) return (static_cast<float>(data[index]) - 128.0f) * (1.0f / 128.0f);
  int16_t v;
  // memcpy reads the sample without needing data to be aligned for int16_t.
  std::memcpy(&v, data + index * 2u, 2);
  return static_cast<float>(v) * (1.0f / 32768.0f);
}

}  // namespace

template <int Bits, int Channels>
void PcmVoice::mix_(float* out, size_t frames) {
  const uint8_t* data = pcm_->bytes.data();
  const uint32_t total = pcm_->frames();
  const uint32_t end = loop_end_();
  const uint32_t start = loop_start_ < end ? loop_start_ : 0;
  // Source frames per output frame. A rate_ of half kOutputRate gives 0x80000000, so each source
  // frame spans two output frames.
  const uint64_t step = (static_cast<uint64_t>(rate_) << 32) / kOutputRate;
  const float l = left_, r = right_;
  for (size_t f = 0; f < frames; ++f) {
    uint32_t i = static_cast<uint32_t>(pos_ >> 32);
    if (i >= end) {
      // end <= start holds only when end is 0, and leaving here keeps the modulo below from
      // dividing by zero.
      if (!looping_ || end <= start) {
        playing_ = false;
        pos_ = static_cast<uint64_t>(std::min(i, total)) << 32;
        return;
      }
      // Keeps the overshoot so the loop stays in time: with start 100 and end 300, frame 305
      // becomes 105. The modulo covers steps longer than the loop.
      i = start + (i - end) % (end - start);
      pos_ = (static_cast<uint64_t>(i) << 32) | (pos_ & 0xFFFFFFFFu);
    }
    // The neighbour wraps to the loop start when looping, and holds at the end otherwise.
    const uint32_t j = i + 1 < end ? i + 1 : (looping_ ? start : i);
    // The low 32 bits are the way from frame i to frame j: 0x40000000 gives 0.25.
    const float t = static_cast<float>(pos_ & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    float a, b;
    if (Channels == 1) {
      const float s0 = sample_at<Bits>(data, i), s1 = sample_at<Bits>(data, j);
      a = b = s0 + (s1 - s0) * t;
    } else {
      const float a0 = sample_at<Bits>(data, i * 2), a1 = sample_at<Bits>(data, j * 2);
      const float b0 = sample_at<Bits>(data, i * 2 + 1), b1 = sample_at<Bits>(data, j * 2 + 1);
      a = a0 + (a1 - a0) * t;
      b = b0 + (b1 - b0) * t;
    }
    // Added, not assigned, so what is already in out is kept.
    out[f * 2] += a * l;
    out[f * 2 + 1] += b * r;
    pos_ += step;
    // A one-shot stops on the frame that takes it past its end, not one frame later.
    if (!looping_ && (pos_ >> 32) >= end) {
      playing_ = false;
      pos_ = static_cast<uint64_t>(std::min(static_cast<uint32_t>(pos_ >> 32), total)) << 32;
      return;
    }
  }
}

float gain_of_millibels(int32_t volume) {
  if (volume <= -10000) return 0.0f;
  if (volume >= 0) return 1.0f;
  // 2000 units are a factor of ten: -2000 gives 0.1, and -600 gives about 0.5.
  return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

void pan_gains(int32_t pan, float* left, float* right) {
  *left = 1.0f;
  *right = 1.0f;
  // A positive pan moves the sound right by lowering the left side: 2000 leaves left at 0.1 and
  // right at 1.0.
  if (pan > 0) *left = gain_of_millibels(-pan);
  if (pan < 0) *right = gain_of_millibels(pan);
}

}  // namespace audio
}  // namespace platform
