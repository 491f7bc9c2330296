#pragma once
// Sample data shared by every voice that plays it: a DirectSound buffer and its duplicates, an
// FMOD sample and its channels, a decoded BASS stream.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
namespace audio {

// 16-bit signed or 8-bit unsigned PCM, 1 or 2 interleaved channels.
struct Pcm {
  uint16_t channels = 2;
  uint16_t bits = 16;
  uint32_t rate = 44100;
  std::vector<uint8_t> bytes;

  uint32_t block_align() const { return channels * bits / 8u; }
  uint32_t frames() const { return block_align() ? static_cast<uint32_t>(bytes.size() / block_align()) : 0; }
};

using PcmPtr = std::shared_ptr<Pcm>;

}  // namespace audio
}  // namespace platform
