#pragma once
// A sound manager whose ids tests fill straight from samples, as the sound loader fills them.
#include <cstring>
#include <string>
#include <vector>

#include "framework/media/dsound_instance.h"
#include "framework/media/dsound_manager.h"

namespace sound_test {

// Reaches the manager's tables and its buffer maker, as the sound loader does.
class TestManager : public Loom::DSoundManager {
public:
  using DSoundManager::DSoundManager;

  // A 16-bit sound of `samples` (interleaved when stereo) in the id.
  bool Put(unsigned id, const std::vector<int16_t>& samples, int channels, DWORD rate) {
    WAVEFORMATEX format = {};
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    IDirectSoundBuffer* buffer = CreateSoundBuffer_(id, format, bytes);
    if (!buffer) return false;
    void* data = nullptr;
    DWORD size = 0;
    if (FAILED(buffer->Lock(0, bytes, &data, &size, nullptr, nullptr, 0))) return false;
    std::memcpy(data, samples.data(), size);
    return SUCCEEDED(buffer->Unlock(data, size, nullptr, 0));
  }
  // `seconds` of one level on both channels at 44100 Hz.
  bool PutLevel(unsigned id, int16_t level, double seconds) {
    return Put(id, std::vector<int16_t>(static_cast<size_t>(seconds * 44100) * 2, level), 2, 44100);
  }
  // The id's sound data as its buffer holds it; empty without a buffer.
  std::string Bytes(unsigned id) {
    IDirectSoundBuffer* buffer = mSoundBuffers[id];
    void* data = nullptr;
    DWORD size = 0;
    if (!buffer || FAILED(buffer->Lock(0, mSoundLengths[id], &data, &size, nullptr, nullptr, 0))) return {};
    std::string bytes(static_cast<const char*>(data), size);
    buffer->Unlock(data, size, nullptr, 0);
    return bytes;
  }
  // The id's buffer format; all zero without a buffer.
  WAVEFORMATEX Format(unsigned id) {
    WAVEFORMATEX format = {};
    DWORD written = 0;
    if (mSoundBuffers[id]) mSoundBuffers[id]->GetFormat(&format, 18, &written);
    return format;
  }
  IDirectSoundBuffer* Primary() const { return mPrimaryBuffer; }
  Loom::DSoundInstance* Channel(int i) const { return mChannels[i]; }
};

}  // namespace sound_test
